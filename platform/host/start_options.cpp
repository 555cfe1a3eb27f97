// The command line's options and the help that lists them.
#include "platform/host/start_options.h"

#include <cstring>

namespace platform {
namespace {
struct Option {
    const char* longName;
    const char* shortName;  // null when there is none
};
constexpr Option WINDOW{"--window", nullptr};
constexpr Option HELP{"--help", "-h"};
constexpr Option VERSION{"--version", "-V"};

bool Is(const char* argument, const Option& option)
{
    return std::strcmp(argument, option.longName) == 0 ||
           (option.shortName != nullptr && std::strcmp(argument, option.shortName) == 0);
}
}  // namespace

const char* const HELP_TEXT =
    "Usage: torvak [--window | --help | --version]\n"
    "\n"
    "  --window        start in a 640x480 window instead of full screen\n"
    "  -h, --help      print this help and exit\n"
    "  -V, --version   print the version and exit\n"
    "\n"
    "Keys:\n"
    "  Space          start a game on the title; fire in play\n"
    "  Left, Right    move\n"
    "  Escape, F12    quit\n"
    "  Pause, P       pause; the same key goes on\n"
    "  Alt+Enter      switch between full screen and a window\n"
    "  Print Screen   save the picture as a PNG in your pictures folder\n"
    "\n"
    "Gamepad: D-pad or left stick move, A or Start is Space, Back quits.\n";

StartOptions ReadCommandLine(std::span<const char* const> arguments)
{
    StartOptions options{StartAction::Play, false, {}};
    for (const char* argument : arguments) {
        if (Is(argument, WINDOW)) {
            options.inWindow = true;
            continue;
        }
        if (Is(argument, HELP)) {
            options.action = StartAction::ShowHelp;
        } else if (Is(argument, VERSION)) {
            options.action = StartAction::ShowVersion;
        } else {
            options.action = StartAction::Refuse;
            options.refused = argument;
        }
        return options;
    }
    return options;
}
}  // namespace platform
