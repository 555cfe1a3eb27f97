// Running the built program and other tools as child processes, with deadlines on every wait.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace runs {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A fresh directory under the system's temporary directory, made with mkdtemp.
std::string MakeTemporaryDirectory(const std::string& prefix);

// A fresh directory for one test, removed at its end unless the test failed, so that what the
// program wrote there is at hand when it did.
class TestDirectory {
public:
    explicit TestDirectory(const std::string& prefix) : path(MakeTemporaryDirectory(prefix)) {}
    TestDirectory(const TestDirectory&) = delete;
    TestDirectory& operator=(const TestDirectory&) = delete;
    ~TestDirectory();
    const std::string& Path() const { return path; }

private:
    std::string path;
};
std::string ReadTextFile(const std::string& path);

// The test's own environment without the named variables, as NAME=value lines.
std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& names);
// The same with NAME replaced (or added).
std::vector<std::string> WithVariable(std::vector<std::string> environment, const std::string& name,
                                      const std::string& value);

// A child process, killed when it goes out of scope while still running.
class Child {
public:
    // Starts `argv` in `directory` with exactly `environment`; standard output and standard
    // error go to the files `stdout.txt` and `stderr.txt` of that directory.
    static Child Start(const std::vector<std::string>& argv, const std::string& directory,
                       const std::vector<std::string>& environment);
    Child(Child&& other) noexcept;
    Child& operator=(Child&&) = delete;
    ~Child();

    pid_t Pid() const { return pid; }
    bool Started() const { return pid > 0; }
    // The exit code (128 + signal when killed by one), or nullopt when still running at the
    // deadline.
    std::optional<int> WaitForExit(milliseconds deadline);
    bool Running();
    void Kill();
    // Leaves the process running past this object's end.
    void Release() { pid = -1; }
    std::string StandardError() const;

private:
    Child(pid_t pid, std::string directory) : pid(pid), directory(std::move(directory)) {}
    pid_t pid;
    std::string directory;
    std::optional<int> exitCode;
};

struct CommandResult {
    int status;
    std::string output;
};
// A shell command's exit status and standard output.
CommandResult RunCommand(const std::string& command);

}  // namespace runs
