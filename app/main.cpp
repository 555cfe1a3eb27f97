// The process entry: reads the few options of the Linux build, then hands over to WinMain with
// the program's module and a normal show state.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/main_window.h"
#include "platform/host/host.h"
#include "platform/host/start_options.h"
#include "platform/kernel.h"

namespace {
constexpr int EXIT_UNWRITTEN = 1;
constexpr int EXIT_USAGE = 2;

// --help and --version: an answer that never reached its reader (a full disk, a closed pipe) is
// a failure, said on standard error.
int Answer(const char* text)
{
    errno = 0;
    std::fputs(text, stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "torvak: cannot write to standard output: %s\n",
                     std::strerror(errno != 0 ? errno : EIO));
        return EXIT_UNWRITTEN;
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    const std::size_t arguments = argc > 1 ? static_cast<std::size_t>(argc - 1) : 0;
    const platform::StartOptions options = platform::ReadCommandLine({argv + 1, arguments});
    switch (options.action) {
        case platform::StartAction::ShowHelp:
            return Answer(platform::HELP_TEXT);
        case platform::StartAction::ShowVersion:
            return Answer("torvak " TORVAK_VERSION "\n");
        case platform::StartAction::Refuse:
            std::fprintf(stderr, "torvak: unknown option '%s'\n\n%s", options.refused.c_str(),
                         platform::HELP_TEXT);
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
