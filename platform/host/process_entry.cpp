// The process entry every host starts from.
#include "platform/host/process_entry.h"

#include "platform/host/host.h"
#include "platform/host/start_options.h"
#include "platform/kernel.h"

// The game's own (app/main_window.h), declared here because the platform includes nothing of the
// game's rooms.
int WinMain(HINSTANCE instance, HINSTANCE previousInstance, char* commandLine, int showState);

namespace platform {
namespace {
constexpr int EXIT_USAGE = 2;

// `before` leads both layouts, so a refusal names the bad option above the help whichever one the
// host shows.
Answer Help(AnswerKind kind, const std::string& before)
{
    return {kind, before + HelpText(HOST_ABILITIES, HelpLayout::Columns),
            before + HelpText(HOST_ABILITIES, HelpLayout::Lines)};
}
}  // namespace

int EnterProcess(int argc, char** argv, ShowAnswer show)
{
    // With argc 0, argc - 1 would turn into a huge size_t, so the count is held at 0.
    const std::size_t arguments = argc > 1 ? static_cast<std::size_t>(argc - 1) : 0;
    const StartOptions options = ReadCommandLine({argv + 1, arguments});
    switch (options.action) {
        case StartAction::ShowHelp:
            return show(Help(AnswerKind::Help, ""));
        case StartAction::ShowVersion:
            return show({AnswerKind::Version, "torvak " TORVAK_VERSION "\n",
                         "torvak " TORVAK_VERSION "\n"});
        case StartAction::Refuse:
            // The host's code is dropped here: a refusal exits with 2 even when show gives 0.
            show(Help(AnswerKind::Refusal, "torvak: unknown option '" + options.refused + "'\n\n"));
            return EXIT_USAGE;
        case StartAction::Play:
            break;
    }
    // This has to come before WinMain, whose return value ends EnterProcess.
    if (options.inWindow) {
        StartInWindow();
    }
    // WinMain takes a plain char*, which a string literal does not convert to, so it gets a
    // writable empty array; the options read above are not passed on.
    char noCommandLine[] = "";
    return WinMain(GetModuleHandleA(nullptr), nullptr, noCommandLine, SW_SHOWNORMAL);
}
}  // namespace platform
