// The pause key in a real window: the built program paused in play shows its last picture
// dimmed and runs no frames until the same key goes on, and Escape still quits while paused
// (the steps are pause_steps.h's, shared with the Windows build's).
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/pause_steps.h"
#include "tests/support/play_steps.h"
#include "tests/support/x_game.h"
#include "tests/support/x_session.h"

namespace {

TEST(Pause, DimsAndHoldsThePictureGoesOnWhereItStoppedAndEscapeQuits)
{
    const char* display = std::getenv("DISPLAY");
    ASSERT_NE(display, nullptr) << "runs under an X server (scripts/test uses xvfb-run)";
    xsession::Session session(display);
    xgame::XGame game(session, std::vector<std::string>{TORVAK_PROGRAM});
    playsteps::PlaySteps steps(game, std::string(TORVAK_BINARY_DIR) + "/pause");
    steps.LoadArt();
    pausesteps::PauseSteps pauses(session, steps);
    if (testing::Test::HasFailure()) return;
    std::vector<playsteps::PlaySteps::Step> run = {
        {"start the program", [&] { steps.StartProgram(); }},
        {"Space starts a game", [&] { steps.StartGame(); }},
    };
    for (const playsteps::PlaySteps::Step& step : pauses.Steps()) run.push_back(step);
    steps.Run(run);
}

}  // namespace
