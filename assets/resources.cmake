# The bitmaps that resources.rc lists, read for every build that links them: their names in
# TORVAK_RESOURCE_NAMES and their files in TORVAK_RESOURCE_FILES (full paths), in the script's
# order. The build is configured again when the script changes.
set(TORVAK_RESOURCE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/resources.rc)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TORVAK_RESOURCE_SCRIPT})
file(STRINGS ${TORVAK_RESOURCE_SCRIPT} TORVAK_RESOURCE_LINES
    REGEX "^[A-Z0-9_]+[ \t]+BITMAP[ \t]+\"[^\"]+\"")
set(TORVAK_RESOURCE_NAMES "")
set(TORVAK_RESOURCE_FILES "")
foreach(LINE IN LISTS TORVAK_RESOURCE_LINES)
    string(REGEX REPLACE "^([A-Z0-9_]+)[ \t]+BITMAP[ \t]+\"([^\"]+)\".*" "\\1" NAME "${LINE}")
    string(REGEX REPLACE "^([A-Z0-9_]+)[ \t]+BITMAP[ \t]+\"([^\"]+)\".*" "\\2" FILE "${LINE}")
    list(APPEND TORVAK_RESOURCE_NAMES ${NAME})
    list(APPEND TORVAK_RESOURCE_FILES ${CMAKE_CURRENT_LIST_DIR}/${FILE})
endforeach()
