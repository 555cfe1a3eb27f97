// The modern Windows build's process entry: the shared command line, its answers shown as a
// program of the window subsystem can show them, then WinMain as on Linux.
#include <string>

#include "platform/host/host.h"
#include "platform/host/start_options.h"
#include "platform/kernel.h"
#include "platform/win32/win32_host.h"

// The game's own (app/main_window.h), declared here because the platform includes nothing of the
// game's rooms.
int WinMain(HINSTANCE instance, HINSTANCE previousInstance, char* commandLine, int showState);

namespace {
constexpr int EXIT_USAGE = 2;
constexpr const char* CAPTION = "TORVAK";
}  // namespace

int main(int argc, char** argv)
{
    const std::size_t arguments = argc > 1 ? static_cast<std::size_t>(argc - 1) : 0;
    const platform::StartOptions options = platform::ReadCommandLine({argv + 1, arguments});
    switch (options.action) {
        case platform::StartAction::ShowHelp:
            win32_host::ShowText(CAPTION, platform::HELP_TEXT);
            return 0;
        case platform::StartAction::ShowVersion:
            win32_host::ShowText(CAPTION, "torvak " TORVAK_VERSION "\n");
            return 0;
        case platform::StartAction::Refuse:
            win32_host::ShowText(CAPTION, ("torvak: unknown option '" + options.refused + "'\n\n" +
                                           platform::HELP_TEXT)
                                              .c_str());
            return EXIT_USAGE;
        case platform::StartAction::Play:
            break;
    }
    if (options.inWindow) {
        platform::StartInWindow();
    }
    char noCommandLine[] = "";
    return WinMain(GetModuleHandleA(nullptr), nullptr, noCommandLine, SW_SHOWNORMAL);
}
