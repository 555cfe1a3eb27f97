# The project's one version, as the root CMakeLists.txt's project() names it, for the builds that
# are projects of their own (the Windows builds, the page, their packages): TORVAK_VERSION.
set(TORVAK_ROOT_PROJECT ${CMAKE_CURRENT_LIST_DIR}/../CMakeLists.txt)
file(STRINGS ${TORVAK_ROOT_PROJECT} TORVAK_PROJECT_LINE REGEX "^project\\(torvak VERSION ")
string(REGEX REPLACE "^project\\(torvak VERSION ([0-9.]+) .*" "\\1" TORVAK_VERSION
    "${TORVAK_PROJECT_LINE}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TORVAK_ROOT_PROJECT})
