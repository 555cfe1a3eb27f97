# The platform's shared code, one list for every build (the Linux build, and the page and
# torvak.exe, which are projects of their own): the stand-in, the fonts' shared side and the
# pieces every host shares. A build adds its host's folder and its font backend.
set(TORVAK_PLATFORM_SOURCES
    standin/bmp.cpp standin/ddraw.cpp standin/gdi.cpp standin/gdi_text.cpp standin/kernel.cpp
    standin/resources.cpp standin/user.cpp
    fonts/faces.cpp fonts/shift_jis.cpp
    host/gamepads.cpp host/keys.cpp host/layout.cpp host/pacing.cpp host/paused_picture.cpp
    host/pausing.cpp host/picture.cpp host/pointer.cpp host/screenshot.cpp host/start_options.cpp)
list(TRANSFORM TORVAK_PLATFORM_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
