// The process entry every host starts from: the command line read, its answers given the host's
// way, then the game's WinMain.
#pragma once

#include <string>

namespace platform {
// What the command line asked the program to answer instead of playing.
enum class AnswerKind { Help, Version, Refusal };

// An answer in both layouts: `console` in columns for a fixed-width font, `lines` without
// columns for a proportional one (a message box); the two are the same but for the help.
struct Answer {
    AnswerKind kind;
    std::string console;
    std::string lines;
};

// A host's way of showing an answer: the process's exit code for it, 0 once it is shown (a
// refusal ends with 2 whatever this gives).
using ShowAnswer = int (*)(const Answer& answer);

// Each host's main: --help and --version through `show`, ending with its code; an unknown option
// through `show` too, ending with 2; else WinMain with the program's module. Compiled into each
// program rather than the platform's library, as it carries the program's TORVAK_VERSION.
int EnterProcess(int argc, char** argv, ShowAnswer show);
}  // namespace platform
