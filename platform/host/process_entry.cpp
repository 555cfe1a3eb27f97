// The process entry every host starts from.
#include "platform/host/process_entry.h"

#include "platform/host/start_options.h"
#include "platform/kernel.h"

// The game's own (app/main_window.h), declared here because the platform includes nothing of the
// game's rooms.
int WinMain(HINSTANCE instance, HINSTANCE previousInstance, char* commandLine, int showState);

namespace platform {
namespace {
constexpr int EXIT_USAGE = 2;

Answer Refusal(const std::string& refused)
{
    const std::string named = "torvak: unknown option '" + refused + "'\n\n";
    return {AnswerKind::Refusal, named + HELP_TEXT, named + HELP_TEXT};
}
}  // namespace

int EnterProcess(int argc, char** argv, ShowAnswer show)
{
    const std::size_t arguments = argc > 1 ? static_cast<std::size_t>(argc - 1) : 0;
    const StartOptions options = ReadCommandLine({argv + 1, arguments});
    switch (options.action) {
        case StartAction::ShowHelp:
            return show({AnswerKind::Help, HELP_TEXT, HELP_TEXT});
        case StartAction::ShowVersion:
            return show({AnswerKind::Version, "torvak " TORVAK_VERSION "\n",
                         "torvak " TORVAK_VERSION "\n"});
        case StartAction::Refuse:
            show(Refusal(options.refused));
            return EXIT_USAGE;
        case StartAction::Play:
            break;
    }
    if (options.inWindow) {
        StartInWindow();
    }
    char noCommandLine[] = "";
    return WinMain(GetModuleHandleA(nullptr), nullptr, noCommandLine, SW_SHOWNORMAL);
}
}  // namespace platform
