// The page played in a real headless Chromium as a player would, by the same steps as the X11
// and Wine playthroughs: the title, a game from its first frame to its end, the title again, and
// Escape; the frame-rate line read during play.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "tests/support/play_screen.h"
#include "tests/support/play_steps.h"
#include "tests/support/screen_pictures.h"
#include "tests/web/browser_game.h"

namespace {

using namespace playscreen;

constexpr int FRAME_RATE_READINGS = 3;
constexpr runs::milliseconds FRAME_RATE_INTERVAL{1100};

TEST(WebPlaythrough, FromTheTitleToGameOverAndBack)
{
    webgame::BrowserGame game(std::string(TORVAK_BINARY_DIR) + "/web", "index.html");
    playsteps::PlaySteps play(game, std::string(TORVAK_BINARY_DIR) + "/web-test");
    play.LoadArt();
    auto strings = screen::ReadArt("STRINGS");
    ASSERT_TRUE(strings) << "the art under TORVAK_SOURCE_DIR";
    auto frameRateInPlay = [&] {
        for (int reading = 0; reading < FRAME_RATE_READINGS; ++reading) {
            std::this_thread::sleep_for(FRAME_RATE_INTERVAL);
            Look look = play.TakeLook();
            auto rate = screen::ParseFrameRateLine(FrameRateText(look.picture, *strings));
            ASSERT_TRUE(rate) << play.Evidence(look.picture);
            EXPECT_GE(*rate, MIN_FRAME_RATE) << play.Evidence(look.picture);
            EXPECT_LE(*rate, MAX_FRAME_RATE) << play.Evidence(look.picture);
        }
    };
    play.Run({
        {"start the page", [&] { play.StartProgram(); }},
        {"the title", [&] { play.CheckTitle(); }},
        {"Space starts a game", [&] { play.StartGame(); }},
        {"enemies come down", [&] { play.CheckEnemiesComeDown(); }},
        {"the frame-rate line in play", frameRateInPlay},
        {"the ship moves both ways", [&] { play.MoveBothWays(); }},
        {"the shot flies above the ship", [&] { play.FireAboveTheShip(); }},
        {"an enemy hits the ship", [&] { play.GetHit(); }},
        {"game over and the score", [&] { play.CheckGameOver(); }},
        {"the title comes back", [&] { play.CheckTitleReturns(); }},
        {"Escape quits", [&] { play.QuitWithEscape(); }},
    });
}

}  // namespace
