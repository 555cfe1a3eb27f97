# What every build of the game's code sets alike (the Linux build at the root, the two Windows
# builds and the page): C++20, a release build unless one is asked for, and -Wall -Wextra, with
# -Werror under TORVAK_WERROR: on in the tests, off for anyone else's compiler, which may warn anew.
# Only C and C++ take the warning options: the Windows resource compiler does not.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
    set(CMAKE_BUILD_TYPE Release)
endif()
option(TORVAK_WERROR "Stop the build at any compiler warning" OFF)
add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-Wall> $<$<COMPILE_LANGUAGE:C,CXX>:-Wextra>)
if(TORVAK_WERROR)
    add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-Werror>)
endif()
