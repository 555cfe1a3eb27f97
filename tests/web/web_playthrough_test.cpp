// The page played in a real headless Chromium (or Firefox, as TORVAK_BROWSER says) as a player
// would, by the same steps as the X11 and Wine playthroughs: the title, a game from its first frame
// to its end, the title again with its frame-rate line, and Escape; then the same game on a phone's
// touch screen, by fingers on the page's controls.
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
// A phone's screen at one device pixel a CSS pixel, so the picture stays 640x480 and the
// controls sit below it.
constexpr webgame::TouchScreen PHONE = {640, 800};
constexpr runs::milliseconds HIDDEN_TIME{500};

// Each browser's failed looks apart, so that one run's never clears the other's.
std::string ShotsFolder()
{
    std::string engine = browser::EngineName();
    return std::string(TORVAK_BINARY_DIR) + "/web-test" +
           (engine == "chromium" ? "" : "/" + engine);
}

TEST(WebPlaythrough, FromTheTitleToGameOverAndBack)
{
    webgame::BrowserGame game(std::string(TORVAK_BINARY_DIR) + "/web", "index.html");
    playsteps::PlaySteps play(game, ShotsFolder());
    play.LoadArt();
    auto strings = screen::ReadArt("STRINGS");
    ASSERT_TRUE(strings) << "the art under TORVAK_SOURCE_DIR";
    auto frameRateReadings = [&] {
        for (int reading = 0; reading < FRAME_RATE_READINGS; ++reading) {
            std::this_thread::sleep_for(FRAME_RATE_INTERVAL);
            Look look = play.TakeLook();
            auto rate = screen::ParseFrameRateLine(FrameRateText(look.picture, *strings));
            ASSERT_TRUE(rate) << play.Evidence(look.picture);
            EXPECT_GE(*rate, game.LeastFrameRate()) << play.Evidence(look.picture);
            EXPECT_LE(*rate, MAX_FRAME_RATE_LINE) << play.Evidence(look.picture);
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

TEST(WebPlaythrough, ByTouchFromTheTitleToGameOverAndBack)
{
    webgame::BrowserGame game(std::string(TORVAK_BINARY_DIR) + "/web", "index.html", PHONE);
    playsteps::PlaySteps play(game, ShotsFolder());
    play.LoadArt();
    // What the page's controls hold, as the keys they give: by code, how many fingers.
    auto held = [&] { return game.Session().Evaluate("JSON.stringify(TORVAK.touchHeld)"); };
    auto twoFingers = [&] {
        browser::Session& session = game.Session();
        auto right = webgame::ElementRect(session, "torvak-right");
        auto fire = webgame::ElementRect(session, "torvak-fire");
        ASSERT_TRUE(right && fire) << "no touch controls on a touch screen";
        ASSERT_TRUE(session.Touch(1, (*right)[0] + (*right)[2] / 2, (*right)[1] + (*right)[3] / 2));
        ASSERT_TRUE(session.Touch(2, (*fire)[0] + (*fire)[2] / 2, (*fire)[1] + (*fire)[3] / 2));
        EXPECT_EQ(held(), R"("{\"ArrowRight\":1,\"Space\":1}")") << "move and fire together";
        // The finger slides off its control onto the fire button.
        ASSERT_TRUE(session.Touch(1, (*fire)[0] + (*fire)[2] / 4, (*fire)[1] + (*fire)[3] / 2));
        EXPECT_EQ(held(), R"("{\"Space\":2}")");
        ASSERT_TRUE(session.Untouch(1));
        EXPECT_EQ(held(), R"("{\"Space\":1}")") << "a finger left: its key let go";
        ASSERT_TRUE(session.Hide());
        std::this_thread::sleep_for(HIDDEN_TIME);
        EXPECT_EQ(held(), R"("{}")") << "the page hid: every key let go";
        ASSERT_TRUE(session.Show());
        ASSERT_TRUE(session.Untouch(2));
        EXPECT_EQ(held(), R"("{}")");
    };
    std::vector<playsteps::PlaySteps::Step> steps = {
        {"start the page", [&] { play.StartProgram(); }},
        {"the title", [&] { play.CheckTitle(); }},
    };
    for (auto& step : play.OneGame()) steps.push_back(step);
    steps.push_back({"two fingers, one lifted, the page hidden", twoFingers});
    play.Run(steps);
}

}  // namespace
