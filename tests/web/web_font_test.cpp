// The page without the serif face it ships: the browser's own face draws "Game Over" and the
// final score within the picture, and the console says so once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/play_screen.h"
#include "tests/support/play_steps.h"
#include "tests/support/program_runs.h"
#include "tests/support/screen_pictures.h"
#include "tests/web/browser_game.h"
#include "tests/web/browser_session.h"

namespace {

constexpr const char* FACE_FILE = "torvak-serif.ttf";
constexpr const char* FALLBACK_LINE_START = "TORVAK: no serif face (";
// DejaVu's serif, the browser's here, is wider than the shipped face: drawn at the same size,
// "Game Over" ran on past the picture's right edge.
constexpr int EDGE_COLUMNS = 8;

// No "Game Over" ink in the picture's last columns.
void CheckGameOverEndsInside(playsteps::PlaySteps& play)
{
    auto back = screen::ReadArt("BACKIMG");
    ASSERT_TRUE(back);
    const screen::Image& over = play.LastLook().picture;
    const screen::Rgb shown = playscreen::NearestColour(*back, playscreen::GAME_OVER_COLOUR);
    EXPECT_EQ(playscreen::CountColour(over, *back, shown, screen::PICTURE_WIDTH - EDGE_COLUMNS,
                                      playscreen::GAME_OVER_Y, screen::PICTURE_WIDTH,
                                      playscreen::GAME_OVER_Y + playscreen::GAME_OVER_HEIGHT),
              0)
        << play.Evidence(over);
}

TEST(WebFont, WithoutTheShippedFaceTheBrowsersFaceDrawsTheGameOverTexts)
{
    namespace fs = std::filesystem;
    runs::TestDirectory site("torvak_web_no_face_");
    fs::copy(std::string(TORVAK_BINARY_DIR) + "/web", site.Path(), fs::copy_options::recursive);
    ASSERT_TRUE(fs::remove(fs::path(site.Path()) / FACE_FILE));
    browser::DropCompressedCopies((fs::path(site.Path()) / FACE_FILE).string());

    webgame::BrowserGame game(site.Path(), "index.html");
    playsteps::PlaySteps play(game, std::string(TORVAK_BINARY_DIR) + "/web-test");
    play.LoadArt();
    play.Run({
        {"start the page", [&] { play.StartProgram(); }},
        {"the title", [&] { play.CheckTitle(); }},
        {"Space starts a game", [&] { play.StartGame(); }},
        {"an enemy hits the ship", [&] { play.GetHit(); }},
        {"game over and the score", [&] { play.CheckGameOver(); }},
        {"\"Game Over\" ends inside the picture", [&] { CheckGameOverEndsInside(play); }},
    });
    const std::vector<std::string> lines = game.Session().ConsoleLines();
    EXPECT_EQ(
        std::ranges::count_if(
            lines, [](const std::string& line) { return line.starts_with(FALLBACK_LINE_START); }),
        1)
        << game.StandardError();
}

}  // namespace
