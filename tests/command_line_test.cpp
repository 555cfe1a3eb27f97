// The built program's command line: --help and --version answer and end with 0, anything else is
// named on standard error with the usage and ends with 2. None of them opens a window.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/program_runs.h"

namespace {

constexpr runs::milliseconds EXIT_DEADLINE{10000};
constexpr int USAGE_EXIT_CODE = 2;

struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

Outcome RunProgram(const std::vector<std::string>& arguments)
{
    runs::TestDirectory directory("torvak_command_line_");
    std::vector<std::string> argv{TORVAK_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // No display: an option that started the game by mistake ends with a display error instead.
    runs::Child child =
        runs::Child::Start(argv, directory.Path(), runs::EnvironmentWithout({"DISPLAY"}));
    Outcome run;
    run.code = child.WaitForExit(EXIT_DEADLINE).value_or(-1);
    run.out = runs::ReadTextFile(directory.Path() + "/stdout.txt");
    run.err = child.StandardError();
    return run;
}

TEST(CommandLine, HelpNamesTheOptionsAndTheKeys)
{
    Outcome run = RunProgram({"--help"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.err, "");
    for (const char* shown : {"--window", "--help", "--version", "Space", "Left, Right", "Escape",
                              "Alt+Enter", "Print Screen", "Gamepad"})
        EXPECT_NE(run.out.find(shown), std::string::npos) << shown << " missing from:\n" << run.out;
}

TEST(CommandLine, VersionIsTheProjectVersion)
{
    Outcome run = RunProgram({"--version"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, std::string("torvak ") + TORVAK_VERSION + "\n");
}

TEST(CommandLine, AnythingElseIsNamedWithTheUsageAndEndsWithTwo)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--fullscreen"}, {"window"}, {"--window", "-x"}, {""}}) {
        Outcome run = RunProgram(arguments);
        const std::string& unknown = arguments.back();
        EXPECT_EQ(run.code, USAGE_EXIT_CODE) << unknown;
        EXPECT_NE(run.err.find("unknown option '" + unknown + "'"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("Usage: torvak"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << unknown;
    }
}

}  // namespace
