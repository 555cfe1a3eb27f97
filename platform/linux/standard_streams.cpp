// Standard streams that cannot stop the game: closed descriptors 0-2 held by /dev/null, and a
// reader that went away costing only the lines it missed.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {
constexpr int LAST_STANDARD_DESCRIPTOR = STDERR_FILENO;

bool IsClosed(int descriptor)
{
    return fcntl(descriptor, F_GETFD) == -1 && errno == EBADF;
}

// A stream closed at start would be the next file or connection opened: the X connection taking
// descriptor 2 gets every line meant for standard error in its protocol stream. This runs before
// main, since main is shared with hosts that need none of it, and before anything can open a file.
// open takes the lowest free descriptor, so each closed one is filled in its turn.
__attribute__((constructor)) void HoldStandardStreams()
{
    for (int descriptor = STDIN_FILENO; descriptor <= LAST_STANDARD_DESCRIPTOR; ++descriptor) {
        if (IsClosed(descriptor)) {
            open("/dev/null", O_RDWR);
        }
    }
    // A write to a closed pipe fails with EPIPE instead; nobody reads the lines, so none is
    // retried. Xlib still ends the game when the X server goes, on its own EPIPE.
    std::signal(SIGPIPE, SIG_IGN);
}
}  // namespace
