// The ARM build played under qemu by the x86 playthrough steps: the title, one game from its first
// frame to the title again, and quitting, judged from screenshots of the tests' X server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/play_steps.h"
#include "tests/support/x_game.h"
#include "tests/support/x_session.h"

namespace {

// The emulator is named rather than left to binfmt: the program starts no child of its own, so
// this runs the same on a machine whose kernel may not be told about ARM programs.
TEST(Arm64Playthrough, TitleGameGameOverTitleAndQuitUnderQemu)
{
    const char* display = std::getenv("DISPLAY");
    ASSERT_NE(display, nullptr) << "runs under an X server (scripts/test uses xvfb-run)";
    xsession::Session session(display);
    xgame::XGame game(session, {TORVAK_ARM64_EMULATOR, TORVAK_ARM64_PROGRAM});
    playsteps::PlaySteps play(game, std::string(TORVAK_BINARY_DIR) + "/arm64_playthrough");
    play.LoadArt();
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    std::vector<playsteps::PlaySteps::Step> run = {
        {"start the program", [&] { play.StartProgram(); }},
        {"the title", [&] { play.CheckTitle(); }},
    };
    auto oneGame = play.OneGame();
    run.insert(run.end(), oneGame.begin(), oneGame.end());
    run.push_back({"Escape quits", [&] { play.QuitWithEscape(); }});
    play.Run(run);
}

}  // namespace
