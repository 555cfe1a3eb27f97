// On a screen smaller than the picture the whole 640x480 picture still shows, scaled down.
#include <gtest/gtest.h>

#include <span>

#include "tests/support/program_runs.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/x_session.h"

namespace {

using runs::milliseconds;
using screen::Rgb;

constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 240;
constexpr Rgb TITLE_FILL{7, 4, 48};
constexpr Rgb STRIP_COLOUR{121, 134, 150};
// The smooth scaling mixes neighbouring pixels; a solid area keeps its colour within this.
constexpr int COLOUR_TOLERANCE = 6;
constexpr milliseconds WINDOW_DEADLINE{10000};
constexpr milliseconds SCENE_DEADLINE{5000};
constexpr milliseconds KEY_TAP{150};

struct Point {
    int x;
    int y;
};

// Screen points at half scale: every one lies well inside an area of one colour.
constexpr Point TITLE_FILL_POINTS[] = {{2, 40}, {160, 135}, {317, 40}, {2, 237}, {317, 237}};
constexpr Point LEFT_STRIP_POINTS[] = {{1, 100}, {70, 200}};
constexpr Point RIGHT_STRIP_POINTS[] = {{317, 100}, {318, 200}};

bool AllNear(const screen::Image& shot, std::span<const Point> points, Rgb colour)
{
    for (Point point : points)
        if (!screen::Near(shot.At(point.x, point.y), colour, COLOUR_TOLERANCE)) return false;
    return true;
}

TEST(SmallScreen, ShowsTheWholePictureScaledDown)
{
    runs::TestDirectory serverDirectory("torvak_small_screen_server_");
    ASSERT_FALSE(serverDirectory.Path().empty());
    auto server = xsession::StartXServer(SCREEN_WIDTH, SCREEN_HEIGHT, serverDirectory.Path());
    ASSERT_TRUE(server) << "no Xvfb of " << SCREEN_WIDTH << "x" << SCREEN_HEIGHT;
    xsession::Session session(server->display);

    runs::TestDirectory programDirectory("torvak_small_screen_");
    ASSERT_FALSE(programDirectory.Path().empty());
    auto program =
        runs::Child::Start({TORVAK_PROGRAM}, programDirectory.Path(),
                           runs::WithVariable(runs::EnvironmentWithout({"WAYLAND_DISPLAY"}),
                                              "DISPLAY", server->display));
    auto window = session.FindWindow("TORVAK", WINDOW_DEADLINE);
    ASSERT_TRUE(window) << "no window; standard error:\n" << program.StandardError();
    session.Focus(*window);

    std::optional<screen::Image> title;
    auto end = runs::Clock::now() + SCENE_DEADLINE;
    do {
        title = session.Grab();
    } while (!(title && AllNear(*title, TITLE_FILL_POINTS, TITLE_FILL)) &&
             runs::Clock::now() < end);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->width, SCREEN_WIDTH);
    EXPECT_TRUE(AllNear(*title, TITLE_FILL_POINTS, TITLE_FILL))
        << "the title's fill does not reach the screen's corners and middle";

    ASSERT_TRUE(session.HoldKey("space", KEY_TAP));
    std::optional<screen::Image> play;
    end = runs::Clock::now() + SCENE_DEADLINE;
    do {
        play = session.Grab();
    } while (!(play && AllNear(*play, LEFT_STRIP_POINTS, STRIP_COLOUR)) &&
             runs::Clock::now() < end);
    ASSERT_TRUE(play);
    EXPECT_TRUE(AllNear(*play, LEFT_STRIP_POINTS, STRIP_COLOUR)) << "no left strip";
    // The 10-pixel right strip is 5 pixels wide at half scale: seen only if nothing is cut off.
    EXPECT_TRUE(AllNear(*play, RIGHT_STRIP_POINTS, STRIP_COLOUR)) << "no right strip";
    EXPECT_FALSE(screen::Near(play->At(160, 120), STRIP_COLOUR, COLOUR_TOLERANCE))
        << "no play field between the strips";

    ASSERT_TRUE(session.HoldKey("Escape", KEY_TAP));
    auto code = program.WaitForExit(milliseconds{3000});
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0);
}

}  // namespace
