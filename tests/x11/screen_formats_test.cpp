// The built program on screens its window's surface cannot be had on: a depth-30 screen still
// shows the title (through SDL's renderer); a depth-8 screen, and a 7680x4320 one whose surface
// the address-space limit refuses, end the game with one line that says why, never a black
// window for ever.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/play_steps.h"
#include "tests/support/program_runs.h"
#include "tests/support/x_game.h"
#include "tests/support/x_session.h"

namespace {

using runs::milliseconds;

constexpr int DEEP_COLOUR_DEPTH = 30;
constexpr int PALETTE_DEPTH = 8;
constexpr int SCREEN_WIDTH = 1280;
constexpr int SCREEN_HEIGHT = 1024;
constexpr int HUGE_WIDTH = 7680;
constexpr int HUGE_HEIGHT = 4320;
constexpr const char* CANNOT_SHOW = "TORVAK: nothing can show the picture: the window's surface: ";
constexpr int EXIT_NOTHING_SHOWS = 1;
constexpr milliseconds EXIT_DEADLINE{20000};

std::optional<xsession::XServer> StartServer(int width, int height, int depth,
                                             const std::string& directory)
{
    return xsession::StartXServer(width, height, directory, depth);
}

TEST(ScreenFormats, ADepthThirtyScreenShowsTheTitle)
{
    runs::TestDirectory serverDirectory("torvak_depth_server_");
    auto server =
        StartServer(SCREEN_WIDTH, SCREEN_HEIGHT, DEEP_COLOUR_DEPTH, serverDirectory.Path());
    ASSERT_TRUE(server) << "no Xvfb at depth " << DEEP_COLOUR_DEPTH;
    // The program's environment is the test's.
    setenv("DISPLAY", server->display.c_str(), 1);
    xsession::Session session(server->display);
    xgame::XGame game(session, {TORVAK_PROGRAM});
    playsteps::PlaySteps steps(game, std::string(TORVAK_BINARY_DIR) + "/screen_formats");
    steps.LoadArt();
    steps.Run({
        {"start the program", [&] { steps.StartProgram(); }},
        {"the title", [&] { steps.CheckTitle(); }},
        {"Escape quits", [&] { steps.QuitWithEscape(); }},
    });
}

struct Refusal {
    const char* name;
    int width;
    int height;
    int depth;
    // How the shell starts the program ($0).
    const char* script;
};

const Refusal REFUSALS[] = {
    {"DepthEight", SCREEN_WIDTH, SCREEN_HEIGHT, PALETTE_DEPTH, "exec \"$0\""},
    {"AllocationRefused", HUGE_WIDTH, HUGE_HEIGHT, xsession::TRUE_COLOUR_DEPTH,
     // Room for the program (about 35 MB of address space), not for the surface (130 MB).
     "ulimit -v 100000; exec \"$0\""},
};

class Refused : public testing::TestWithParam<Refusal> {};

TEST_P(Refused, OneLineSaysWhyAndTheGameEnds)
{
    const Refusal& refusal = GetParam();
    runs::TestDirectory serverDirectory("torvak_refusal_server_");
    auto server = StartServer(refusal.width, refusal.height, refusal.depth, serverDirectory.Path());
    ASSERT_TRUE(server) << "no Xvfb of " << refusal.width << "x" << refusal.height << "x"
                        << refusal.depth;
    runs::TestDirectory directory("torvak_refusal_");
    auto program =
        runs::Child::Start({"/bin/sh", "-c", refusal.script, TORVAK_PROGRAM}, directory.Path(),
                           runs::WithVariable(runs::EnvironmentWithout({"WAYLAND_DISPLAY"}),
                                              "DISPLAY", server->display));
    auto code = program.WaitForExit(EXIT_DEADLINE);
    ASSERT_TRUE(code) << "still running; standard error:\n" << program.StandardError();
    EXPECT_EQ(*code, EXIT_NOTHING_SHOWS);
    const std::string said = program.StandardError();
    const std::size_t line = said.find(CANNOT_SHOW);
    ASSERT_NE(line, std::string::npos) << said;
    const std::size_t reason = line + std::string(CANNOT_SHOW).size();
    EXPECT_NE(said[reason], '\n') << "no reason from SDL:\n" << said;
    EXPECT_EQ(said.find("TORVAK:", line + 1), std::string::npos) << "more than one line:\n" << said;
}

INSTANTIATE_TEST_SUITE_P(Screens, Refused, testing::ValuesIn(REFUSALS),
                         [](const testing::TestParamInfo<Refusal>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
