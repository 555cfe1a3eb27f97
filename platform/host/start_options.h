// How the program starts, chosen from its command line: the options every host with a command
// line reads the same way, and the help built from what the host has (--window's switch
// is the seam's StartInWindow, platform/host/host.h).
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

// What a host has beyond the keys every host has (Space, Left and Right, Escape and F12): each of
// these is in its help only where the host has it.
struct HostAbilities {
    bool windowSwitch;       // --window and Alt+Enter
    bool pauseKey;           // Pause and P
    const char* screenshot;  // what Print Screen does, said after the key; null where nothing
    bool gamepads;
};

// Each host defines its own: what the process entry's help lists.
extern const HostAbilities HOST_ABILITIES;

// Columns for a fixed-width font (a console); one "name: what it does" line each for a
// proportional one (a message box, a page).
enum class HelpLayout { Columns, Lines };

// The process entry, for --help and a refused argument: the usage, the options and the keys.
std::string HelpText(const HostAbilities& host, HelpLayout layout);

// A host without a command line (the page), for its own text: the keys and the gamepad's line
// alone, as the help ends.
std::string KeysText(const HostAbilities& host, HelpLayout layout);
}  // namespace platform
