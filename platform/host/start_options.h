// How the program starts, chosen from its command line: the options every host with a command
// line reads the same way (--window's switch is the seam's StartInWindow, platform/host/host.h).
#pragma once

#include <span>
#include <string>

namespace platform {
// What the command line asks for.
enum class StartAction { Play, ShowHelp, ShowVersion, Refuse };

struct StartOptions {
    StartAction action;
    bool inWindow;        // --window: the first window is a 640x480 window, not full screen
    std::string refused;  // for Refuse: the first argument that is no option
};

// main, with the arguments after the program's name: --window, --help or -h, --version or -V.
// The first of help, version or an unknown argument decides; --window alone plays.
StartOptions ReadCommandLine(std::span<const char* const> arguments);

// main, for --help and for a refused argument: the usage, the options and the keys.
extern const char* const HELP_TEXT;
}  // namespace platform
