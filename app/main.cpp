// The process entry: reads the few options of the Linux build, then hands over to WinMain with
// the program's module and a normal show state.
#include <cstdio>
#include <cstring>

#include "app/main_window.h"
#include "platform/kernel.h"
#include "platform/start_options.h"

namespace {
constexpr int EXIT_USAGE = 2;

constexpr const char* USAGE =
    "Usage: torvak [--window | --help | --version]\n"
    "\n"
    "  --window   start in a 640x480 window instead of full screen\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Keys:\n"
    "  Space          start a game on the title; fire in play\n"
    "  Left, Right    move\n"
    "  Escape, F12    quit\n"
    "  Alt+Enter      switch between full screen and a window\n"
    "  Print Screen   save the picture as a PNG in your pictures folder\n"
    "\n"
    "Gamepad: D-pad or left stick move, A or Start is Space, Back quits.\n";
}  // namespace

int main(int argc, char** argv)
{
    for (int argument = 1; argument < argc; ++argument) {
        const char* option = argv[argument];
        if (std::strcmp(option, "--help") == 0) {
            std::fputs(USAGE, stdout);
            return 0;
        }
        if (std::strcmp(option, "--version") == 0) {
            std::puts("torvak " TORVAK_VERSION);
            return 0;
        }
        if (std::strcmp(option, "--window") == 0) {
            platform::StartInWindow();
            continue;
        }
        std::fprintf(stderr, "torvak: unknown option '%s'\n\n%s", option, USAGE);
        return EXIT_USAGE;
    }
    char noCommandLine[] = "";
    return WinMain(GetModuleHandleA(nullptr), nullptr, noCommandLine, SW_SHOWNORMAL);
}
