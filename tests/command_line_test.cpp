// The command line: the parser's rules, and the built program's answers. --help and --version
// (and -h, -V) answer and end with 0, or with 1 and a line when the answer cannot be written;
// anything else is named on standard error with the usage and ends with 2. None of them opens a
// window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/host/start_options.h"
#include "tests/support/help_text.h"
#include "tests/support/program_runs.h"

namespace {

using platform::StartAction;

// Tests the command line on two levels. The CommandLineRules tests call the parser and the help
// builders directly, with hosts made up for the purpose; the CommandLine tests start the built
// program through RunProgram and compare its exit code, standard output and standard error. Each
// start gets its own directory, where the output is captured, and a deadline.
constexpr runs::milliseconds EXIT_DEADLINE{10000};
constexpr int USAGE_EXIT_CODE = 2;
constexpr int UNWRITTEN_EXIT_CODE = 1;

// A code of -1 means the program had not ended by the deadline; it cannot be mistaken for the 0, 1
// or 2 the tests expect.
struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

// With `fullOutput`, standard output is /dev/full: every write to it fails.
Outcome RunProgram(const std::vector<std::string>& arguments, bool fullOutput = false)
{
    runs::TestDirectory directory("torvak_command_line_");
    // The link must be in place before the child starts, because the child's standard output goes
    // to this file name.
    if (fullOutput) symlink("/dev/full", (directory.Path() + "/stdout.txt").c_str());
    std::vector<std::string> argv{TORVAK_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // No display: an option that started the game by mistake ends with a display error instead.
    runs::Child child =
        runs::Child::Start(argv, directory.Path(), runs::EnvironmentWithout({"DISPLAY"}));
    Outcome run;
    run.code = child.WaitForExit(EXIT_DEADLINE).value_or(-1);
    // Skipped for a full output: reading through the link would reach /dev/full, which yields zero
    // bytes without end.
    if (!fullOutput) run.out = runs::ReadTextFile(directory.Path() + "/stdout.txt");
    run.err = child.StandardError();
    return run;
}

TEST(CommandLineRules, TheFirstOfHelpVersionOrAnUnknownArgumentDecides)
{
    struct Case {
        std::vector<const char*> arguments;
        StartAction action;
        bool inWindow;
        // Empty both when nothing is refused and when the refused argument is itself empty, as in
        // the last row; only the action tells these apart.
        std::string refused;
    };
    // Arguments are read from left to right until one decides. In "--window --help --bogus" the
    // window flag is kept, help decides and the bogus option is never reached; with "--bogus
    // --help" the refusal comes first. Short options cannot be joined, and case matters: -V is
    // known, -v is not.
    const Case cases[] = {
        {{}, StartAction::Play, false, ""},
        {{"--window"}, StartAction::Play, true, ""},
        {{"--window", "--window"}, StartAction::Play, true, ""},
        {{"-h"}, StartAction::ShowHelp, false, ""},
        {{"--window", "--help", "--bogus"}, StartAction::ShowHelp, true, ""},
        {{"-V", "-h"}, StartAction::ShowVersion, false, ""},
        {{"--version"}, StartAction::ShowVersion, false, ""},
        {{"--bogus", "--help"}, StartAction::Refuse, false, "--bogus"},
        {{"-hV"}, StartAction::Refuse, false, "-hV"},
        {{"-v"}, StartAction::Refuse, false, "-v"},
        {{"-w"}, StartAction::Refuse, false, "-w"},
        {{"--window", ""}, StartAction::Refuse, true, ""},
    };
    for (const Case& c : cases) {
        std::string named;
        // Quotes make an empty argument visible in a failure message.
        for (const char* argument : c.arguments) named += std::string(" '") + argument + "'";
        const platform::StartOptions options = platform::ReadCommandLine(c.arguments);
        EXPECT_EQ(options.action, c.action) << named;
        EXPECT_EQ(options.inWindow, c.inWindow) << named;
        EXPECT_EQ(options.refused, c.refused) << named;
    }
}

using Names = std::vector<std::string>;

// Each host's help lists the keys every host has and, of the rest, only what that host has; in
// lines for a proportional font nothing is laid out in columns.
TEST(CommandLineRules, TheHelpListsOnlyWhatTheHostHas)
{
    const Names everyHost = {"Space", "Left, Right", "Escape, F12"};
    struct Case {
        platform::HostAbilities host;
        Names extraKeys;
        bool listsWindow;
        bool listsGamepad;
    };
    // The first ability brings both Alt+Enter and --window. The text is the description printed
    // beside Print Screen, and a null one drops that key. The second and fourth abilities change
    // together here, so these rows do not tell their effects apart.
    const Case cases[] = {
        {{true, true, "save it", true}, {"Pause, P", "Alt+Enter", "Print Screen"}, true, true},
        {{false, true, "save it", true}, {"Pause, P", "Print Screen"}, false, true},
        {{true, false, nullptr, false}, {"Alt+Enter"}, true, false},
        {{false, false, nullptr, false}, {}, false, false},
    };
    for (const Case& c : cases) {
        // The comparison is of whole lists, so order counts: the common keys first, then the extra
        // ones as the row gives them.
        Names keys = everyHost;
        keys.insert(keys.end(), c.extraKeys.begin(), c.extraKeys.end());
        for (platform::HelpLayout layout :
             {platform::HelpLayout::Columns, platform::HelpLayout::Lines}) {
            const std::string help = platform::HelpText(c.host, layout);
            EXPECT_EQ(helptext::ListedKeys(help), keys) << help;
            EXPECT_EQ(help.find("--window") != std::string::npos, c.listsWindow) << help;
            EXPECT_EQ(help.find("Gamepad:") != std::string::npos, c.listsGamepad) << help;
            EXPECT_NE(help.find("-V, --version"), std::string::npos) << help;
            const std::string keysAlone = platform::KeysText(c.host, layout);
            // The help must end with exactly the text KeysText gives for the same host and layout.
            EXPECT_EQ(help.substr(help.size() - keysAlone.size()), keysAlone) << help;
            if (layout == platform::HelpLayout::Lines) {
                EXPECT_EQ(help.find("  "), std::string::npos) << "columns in\n" << help;
                EXPECT_EQ(help.find("\n "), std::string::npos) << "an indent in\n" << help;
            }
        }
    }
    const std::string columns =
        platform::HelpText({true, true, "save it", true}, platform::HelpLayout::Columns);
    // Pins the exact spacing. The leading newline ties each match to the start of a line; key
    // descriptions begin after 17 characters, option descriptions after 18.
    EXPECT_NE(columns.find("\n  Print Screen   save it\n"), std::string::npos) << columns;
    EXPECT_NE(columns.find("\n  -h, --help      print this help and exit\n"), std::string::npos)
        << columns;
}

// The Linux build has every key.
TEST(CommandLine, HelpNamesTheOptionsAndTheKeys)
{
    const Names keys = {"Space",    "Left, Right", "Escape, F12",
                        "Pause, P", "Alt+Enter",   "Print Screen"};
    for (const char* option : {"--help", "-h"}) {
        Outcome run = RunProgram({option});
        EXPECT_EQ(run.code, 0) << option;
        EXPECT_EQ(run.err, "") << option;
        EXPECT_EQ(helptext::ListedKeys(run.out), keys) << run.out;
        for (const char* shown : {"--window", "-h, --help", "-V, --version", "Gamepad:"})
            EXPECT_NE(run.out.find(shown), std::string::npos)
                << shown << " missing from " << option << ":\n"
                << run.out;
    }
}

TEST(CommandLine, VersionIsTheProjectVersion)
{
    for (const char* option : {"--version", "-V"}) {
        Outcome run = RunProgram({option});
        EXPECT_EQ(run.code, 0) << option;
        // Compared whole, so any extra line or a missing final newline fails.
        EXPECT_EQ(run.out, std::string("torvak ") + TORVAK_VERSION + "\n") << option;
    }
}

TEST(CommandLine, AnAnswerThatCannotBeWrittenEndsWithOneAndALine)
{
    for (const char* option : {"--help", "--version"}) {
        Outcome run = RunProgram({option}, true);
        EXPECT_EQ(run.code, UNWRITTEN_EXIT_CODE) << option;
        // Writing to /dev/full fails with ENOSPC, whose system text ends this line. The program
        // therefore has to notice the failed write and report its cause, not just exit with 1.
        EXPECT_EQ(run.err, "torvak: cannot write to standard output: No space left on device\n")
            << option;
    }
}

TEST(CommandLine, AnythingElseIsNamedWithTheUsageAndEndsWithTwo)
{
    // Keep the unknown argument last in a new row, since the loop takes back() as the name to
    // expect. The first element spells out its type so that the list's type can be deduced; {""}
    // is one empty argument, reported as ''.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--fullscreen"}, {"window"}, {"--window", "-x"}, {""}}) {
        Outcome run = RunProgram(arguments);
        const std::string& unknown = arguments.back();
        EXPECT_EQ(run.code, USAGE_EXIT_CODE) << unknown;
        EXPECT_NE(run.err.find("unknown option '" + unknown + "'"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("Usage: torvak"), std::string::npos) << run.err;
        // The usage shown on a refusal goes to standard error alone, so a pipe reading standard
        // output gets nothing.
        EXPECT_EQ(run.out, "") << unknown;
    }
}

}  // namespace
