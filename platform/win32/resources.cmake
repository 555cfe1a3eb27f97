# The modern program's resources for whichever Windows project builds a program that carries
# them: torvak.rc's icon, version block and manifest, with torvak_version.h written from the
# project's one version (the root CMakeLists.txt's project()) and LICENSE's copyright line.
#   include(.../platform/win32/resources.cmake)
#   torvak_add_modern_resources(TARGET)
get_filename_component(MODERN_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
set(MODERN_RESOURCES ${CMAKE_CURRENT_LIST_DIR}/torvak.rc)
set_property(SOURCE ${MODERN_RESOURCES} APPEND PROPERTY OBJECT_DEPENDS
    ${MODERN_SOURCE_ROOT}/assets/torvak.ico ${CMAKE_CURRENT_LIST_DIR}/torvak.exe.manifest
    ${CMAKE_CURRENT_LIST_DIR}/resource_ids.h)

include(${MODERN_SOURCE_ROOT}/platform/version.cmake)
file(STRINGS ${MODERN_SOURCE_ROOT}/LICENSE MODERN_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
string(REPLACE "." "," MODERN_VERSION_NUMBERS "${TORVAK_VERSION}.0")
set(MODERN_VERSION_HEADER_FOLDER ${CMAKE_CURRENT_BINARY_DIR}/modern_resources)
file(CONFIGURE OUTPUT ${MODERN_VERSION_HEADER_FOLDER}/torvak_version.h CONTENT [[
// Written by the Windows build from the project's version and LICENSE's copyright line.
#define TORVAK_VERSION_NUMBERS @MODERN_VERSION_NUMBERS@
#define TORVAK_VERSION_TEXT "@TORVAK_VERSION@"
#define TORVAK_COPYRIGHT "@MODERN_COPYRIGHT@"
]] @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MODERN_SOURCE_ROOT}/LICENSE)

function(torvak_add_modern_resources TARGET)
    target_sources(${TARGET} PRIVATE ${MODERN_RESOURCES})
    target_include_directories(${TARGET} PRIVATE ${MODERN_SOURCE_ROOT} ${MODERN_VERSION_HEADER_FOLDER})
endfunction()
