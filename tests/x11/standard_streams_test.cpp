// The built program with standard streams nobody reads: standard error closed before the start,
// a pipe whose reader goes away at the start, or in play before a Print Screen's line. The game
// shows its title, plays on and quits with Escape as it would with a terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/play_steps.h"
#include "tests/support/program_runs.h"
#include "tests/support/x_game.h"
#include "tests/support/x_session.h"

namespace {

using runs::Clock;
using runs::milliseconds;

constexpr const char* SHELL = "/bin/bash";
// Window managers take a bare Print for their own tool; with Shift it reaches the game.
constexpr const char* PRINT_SCREEN = "shift+Print";
constexpr milliseconds KEY_TIME{30};
constexpr milliseconds MARK_DEADLINE{5000};
constexpr milliseconds SAVE_DEADLINE{3000};
constexpr milliseconds POLL_INTERVAL{20};
constexpr milliseconds PLAYS_ON_TIME{1000};

// How the shell starts the program ($0), its exit code the program's; $1 is the test's folder.
struct StreamCase {
    const char* name;
    const char* script;
};

// The reader of the second case is gone before the program starts, so its first line meets no
// reader, however the two are scheduled.
const StreamCase START_CASES[] = {
    {"StandardErrorClosed", "exec \"$0\" 2>&-"},
    {"PipeClosedAtStart", "exec 3> >(:); wait $!; exec \"$0\" >&3 2>&3 3>&-"},
};

// The reader takes the first line, then waits for the test's mark, lets go of the pipe and says
// so.
constexpr const char* CLOSED_IN_PLAY =
    "\"$0\" 2>&1 | { head -n1 >/dev/null; while [ ! -e \"$1/close\" ]; do sleep 0.02; done;"
    " exec 0<&-; : >\"$1/closed\"; }; exit \"${PIPESTATUS[0]}\"";

bool AppearsWithin(const std::string& path, milliseconds deadline)
{
    const auto end = Clock::now() + deadline;
    while (!std::filesystem::exists(path)) {
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    return true;
}

bool HoldsAFile(const std::string& folder)
{
    return !std::filesystem::is_empty(folder);
}

class Streams : public testing::Test {
public:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        ASSERT_NE(display, nullptr) << "runs under an X server (scripts/test uses xvfb-run)";
        session.emplace(display);
        pictures = folder.Path() + "/pictures";
        ASSERT_EQ(mkdir(pictures.c_str(), 0755), 0);
        // The program's environment is the test's.
        setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
    }

    void Play(const char* script)
    {
        game.emplace(*session,
                     std::vector<std::string>{SHELL, "-c", script, TORVAK_PROGRAM, folder.Path()});
        steps.emplace(*game, std::string(TORVAK_BINARY_DIR) + "/standard_streams");
        steps->LoadArt();
    }

    // The reader lets go in play; Print Screen's line then goes nowhere, and the file is made.
    void PrintScreenAfterTheReaderWent()
    {
        ASSERT_TRUE(std::filesystem::is_empty(pictures));
        {
            std::ofstream mark(folder.Path() + "/close");
        }
        ASSERT_TRUE(AppearsWithin(folder.Path() + "/closed", MARK_DEADLINE))
            << "the reader did not let go";
        ASSERT_TRUE(session->HoldKey(PRINT_SCREEN, KEY_TIME));
        const auto end = Clock::now() + SAVE_DEADLINE;
        while (!HoldsAFile(pictures) && Clock::now() < end)
            std::this_thread::sleep_for(POLL_INTERVAL);
        EXPECT_TRUE(HoldsAFile(pictures)) << "Print Screen saved nothing";
        std::this_thread::sleep_for(PLAYS_ON_TIME);
        EXPECT_FALSE(game->WaitForExit(milliseconds{0})) << "the game ended after Print Screen";
    }

    runs::TestDirectory folder{"torvak_streams_"};
    std::string pictures;
    std::optional<xsession::Session> session;
    std::optional<xgame::XGame> game;
    std::optional<playsteps::PlaySteps> steps;
};

class StreamsAtStart : public Streams, public testing::WithParamInterface<StreamCase> {};

TEST_P(StreamsAtStart, TheTitleShowsAGameStartsAndEscapeQuits)
{
    Play(GetParam().script);
    steps->Run({
        {"start the program", [&] { steps->StartProgram(); }},
        {"the title", [&] { steps->CheckTitle(); }},
        {"Space starts a game", [&] { steps->StartGame(); }},
        {"Escape quits", [&] { steps->QuitWithEscape(); }},
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, StreamsAtStart, testing::ValuesIn(START_CASES),
                         [](const testing::TestParamInfo<StreamCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(Streams, APipeClosedInPlayCostsPrintScreenOnlyItsLine)
{
    Play(CLOSED_IN_PLAY);
    steps->Run({
        {"start the program", [&] { steps->StartProgram(); }},
        {"Space starts a game", [&] { steps->StartGame(); }},
        {"Print Screen after the reader went", [&] { PrintScreenAfterTheReaderWent(); }},
        {"Escape quits", [&] { steps->QuitWithEscape(); }},
    });
}

}  // namespace
