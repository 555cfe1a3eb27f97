// The page played in a real headless Chromium as a player would, by the same steps as the X11
// and Wine playthroughs: the title, a game from its first frame to its end, the title again with
// its frame-rate line, and Escape.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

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
    auto frameRateReadings = [&] {
        for (int reading = 0; reading < FRAME_RATE_READINGS; ++reading) {
            std::this_thread::sleep_for(FRAME_RATE_INTERVAL);
            Look look = play.TakeLook();
            auto rate = screen::ParseFrameRateLine(FrameRateText(look.picture, *strings));
            ASSERT_TRUE(rate) << play.Evidence(look.picture);
            EXPECT_GE(*rate, MIN_FRAME_RATE) << play.Evidence(look.picture);
            EXPECT_LE(*rate, MAX_FRAME_RATE) << play.Evidence(look.picture);
        }
    };
    std::vector<playsteps::PlaySteps::Step> steps = {
        {"start the page", [&] { play.StartProgram(); }},
        {"the title", [&] { play.CheckTitle(); }},
    };
    for (auto& step : play.OneGame()) steps.push_back(step);
    steps.push_back({"the frame-rate line", frameRateReadings});
    steps.push_back({"Escape quits", [&] { play.QuitWithEscape(); }});
    play.Run(steps);
}

}  // namespace
