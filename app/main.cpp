// The process entry of the programs built over the stand-in with a console (the Linux build, the
// page): the shared entry, its answers on the standard streams.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/host/process_entry.h"

namespace {
constexpr int EXIT_UNWRITTEN = 1;

// --help and --version on standard output, a refusal on standard error: an answer that never
// reached its reader (a full disk, a closed pipe) is a failure, said on standard error.
int AnswerOnStandardStreams(const platform::Answer& answer)
{
    if (answer.kind == platform::AnswerKind::Refusal) {
        std::fputs(answer.console.c_str(), stderr);
        return 0;
    }
    errno = 0;
    std::fputs(answer.console.c_str(), stdout);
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
    return platform::EnterProcess(argc, argv, AnswerOnStandardStreams);
}
