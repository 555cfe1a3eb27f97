# The platform's shared code, one list for every build (the Linux build, and the page and
# torvak.exe, which are projects of their own): the stand-in, the fonts' shared side and the
# pieces every host shares. A build adds its host's folder and its font backend.
set(TORVAK_PLATFORM_SOURCES
    standin/bmp.cpp standin/ddraw.cpp standin/gdi.cpp standin/gdi_text.cpp standin/kernel.cpp
    standin/resources.cpp standin/user.cpp
    fonts/faces.cpp fonts/shift_jis.cpp
    host/gamepads.cpp host/keys.cpp host/layout.cpp host/notice_line.cpp host/pacing.cpp host/paused_picture.cpp
    host/pausing.cpp host/picture.cpp host/picture_changes.cpp host/picture_convert.cpp
    host/picture_shrink.cpp host/pointer.cpp host/presenting.cpp host/screenshot.cpp
    host/start_options.cpp)
list(TRANSFORM TORVAK_PLATFORM_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
# The seam's answers alike in every host that ships (not the headless one, which gives its own).
set(TORVAK_SHIPPED_HOST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/host/shipped_answers.cpp)
# The picture's loops start on a 32-byte boundary: where the link puts them otherwise moved
# BM_ConvertRows by up to half its time from one build to the next.
set(TORVAK_PICTURE_SOURCES ${TORVAK_PLATFORM_SOURCES})
list(FILTER TORVAK_PICTURE_SOURCES INCLUDE REGEX "/host/picture")
set_source_files_properties(${TORVAK_PICTURE_SOURCES} PROPERTIES
    COMPILE_OPTIONS $<$<CXX_COMPILER_ID:GNU>:-falign-loops=32>)
