// Child processes and shell commands for the tests that run the real program.
#include "tests/support/program_runs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

// Starts programs as children with a chosen environment and output files, and polls for their end
// against a deadline. Child::Start forks, redirects and executes; the parent keeps only the pid
// and the directory. WaitForExit collects the exit status once and stores it, and Running, Kill
// and the destructor all rest on that stored code. The environment helpers work on NAME=value
// copies, so the test's own environment never changes.
extern char** environ;

namespace runs {
namespace {

constexpr milliseconds POLL_INTERVAL{5};
constexpr milliseconds TERMINATE_GRACE{3000};
constexpr int SIGNAL_EXIT_BASE = 128;
constexpr int EXEC_FAILED = 127;

// waitpid is called without WUNTRACED, so a status that is no normal exit means death by a signal:
// SIGKILL, number 9, gives 137.
int ExitCodeOf(int status)
{
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return SIGNAL_EXIT_BASE + WTERMSIG(status);
}

// The pointers lead into the strings' own buffers, so `texts` must outlive them and stay unchanged
// until execve. The null at the end is how execve finds the end of the list.
std::vector<char*> PointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

void RedirectTo(int descriptor, const std::string& path)
{
    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file >= 0) dup2(file, descriptor);
}

}  // namespace

std::string MakeTemporaryDirectory(const std::string& prefix)
{
    const char* base = std::getenv("TMPDIR");
    // mkdtemp overwrites the six X's in place, so afterwards `pattern` holds the real path.
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/" + prefix + "XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

TestDirectory::~TestDirectory()
{
    if (!path.empty() && !testing::Test::HasFailure()) std::filesystem::remove_all(path);
}

std::string ReadTextFile(const std::string& path)
{
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& names)
{
    std::vector<std::string> kept;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string line = *entry;
        // Whole names are compared, so dropping DISPLAY leaves WAYLAND_DISPLAY in place.
        std::string name = line.substr(0, line.find('='));
        bool dropped = false;
        for (const auto& unwanted : names) dropped = dropped || name == unwanted;
        if (!dropped) kept.push_back(line);
    }
    return kept;
}

std::vector<std::string> WithVariable(std::vector<std::string> environment, const std::string& name,
                                      const std::string& value)
{
    std::erase_if(environment,
                  [&](const std::string& line) { return line.rfind(name + "=", 0) == 0; });
    environment.push_back(name + "=" + value);
    return environment;
}

Child Child::Start(const std::vector<std::string>& argv, const std::string& directory,
                   const std::vector<std::string>& environment)
{
    std::vector<std::string> arguments = argv;
    std::vector<std::string> variables = environment;
    std::vector<char*> argumentPointers = PointersTo(arguments);
    std::vector<char*> variablePointers = PointersTo(variables);
    pid_t pid = fork();
    if (pid == 0) {
        // A group of its own lets Kill reach the programs this child starts as well, through the
        // negative pid.
        setpgid(0, 0);
        // As from a terminal, whatever the test's own runner ignores.
        signal(SIGPIPE, SIG_DFL);
        if (chdir(directory.c_str()) != 0) _exit(EXEC_FAILED);
        RedirectTo(STDOUT_FILENO, directory + "/stdout.txt");
        RedirectTo(STDERR_FILENO, directory + "/stderr.txt");
        execve(argumentPointers[0], argumentPointers.data(), variablePointers.data());
        // Reached only when execve failed. _exit skips the exit handlers and the buffered output
        // that the fork copied from the test.
        _exit(EXEC_FAILED);
    }
    return Child(pid, directory);
}

Child::Child(Child&& other) noexcept
    : pid(other.pid), directory(std::move(other.directory)), exitCode(other.exitCode)
{
    // With -1 the moved-from object counts as not started, so its destructor leaves the process
    // alone.
    other.pid = -1;
}

Child::~Child()
{
    // Started comes first because waitpid with pid -1 would ask about any child of the test.
    if (Started() && Running()) Kill();
}

std::optional<int> Child::WaitForExit(milliseconds deadline)
{
    auto end = Clock::now() + deadline;
    while (!exitCode) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            // The status can be collected only once, so later calls answer from this field.
            exitCode = ExitCodeOf(status);
        } else {
            // The deadline is looked at after the poll, so a deadline of zero still polls once,
            // which Running relies on.
            if (Clock::now() >= end) return std::nullopt;
            std::this_thread::sleep_for(POLL_INTERVAL);
        }
    }
    return exitCode;
}

bool Child::Running()
{
    return !WaitForExit(milliseconds{0});
}

void Child::Kill()
{
    // Asked first, so that an X server can take its socket and lock file away.
    kill(-pid, SIGTERM);
    if (WaitForExit(TERMINATE_GRACE)) return;
    kill(-pid, SIGKILL);
    // Reaches the child itself if it has not yet moved into its own group.
    kill(pid, SIGKILL);
    WaitForExit(TERMINATE_GRACE);
}

std::string Child::StandardError() const
{
    return ReadTextFile(directory + "/stderr.txt");
}

CommandResult RunCommand(const std::string& command)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {-1, {}};
    std::string output;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    int status = pclose(pipe);
    // A shell ended by a signal gives -1, the same as a pipe that could not be opened.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

}  // namespace runs
