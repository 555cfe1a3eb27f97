// On a screen smaller than the picture the whole 640x480 picture still shows, scaled down.
#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>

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
constexpr milliseconds EXIT_DEADLINE{3000};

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

// Grabs the screen until `wanted` holds or the deadline passes; gives the last grab.
template <typename Condition>
std::optional<screen::Image> GrabUntil(xsession::Session& session, Condition wanted)
{
    std::optional<screen::Image> shot;
    auto end = runs::Clock::now() + SCENE_DEADLINE;
    do {
        shot = session.Grab();
    } while (!(shot && wanted(*shot)) && runs::Clock::now() < end);
    return shot;
}

const std::string EVIDENCE_FOLDER = std::string(TORVAK_BINARY_DIR) + "/small_screen";

std::string Evidence(const screen::Image& shot, const std::string& what)
{
    return screen::KeepPicture(shot, EVIDENCE_FOLDER, "failed-" + what);
}

TEST(SmallScreen, ShowsTheWholePictureScaledDown)
{
    screen::ClearKeptPictures(EVIDENCE_FOLDER, "failed-");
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
    auto window = session.FindWindow("TORVAK", WINDOW_DEADLINE, program);
    ASSERT_TRUE(window) << "no window; standard error:\n" << program.StandardError();
    session.Focus(*window);

    auto title = GrabUntil(
        session, [](const screen::Image& s) { return AllNear(s, TITLE_FILL_POINTS, TITLE_FILL); });
    ASSERT_TRUE(title);
    EXPECT_EQ(title->width, SCREEN_WIDTH);
    EXPECT_TRUE(AllNear(*title, TITLE_FILL_POINTS, TITLE_FILL))
        << "the title's fill does not reach the screen's corners and middle"
        << Evidence(*title, "title");

    // Held until play shows, however late the program polls.
    ASSERT_TRUE(session.KeyDown("space"));
    auto play = GrabUntil(session, [](const screen::Image& s) {
        return AllNear(s, LEFT_STRIP_POINTS, STRIP_COLOUR);
    });
    ASSERT_TRUE(session.KeyUp("space"));
    ASSERT_TRUE(play);
    EXPECT_TRUE(AllNear(*play, LEFT_STRIP_POINTS, STRIP_COLOUR))
        << "no left strip" << Evidence(*play, "play");
    // The 10-pixel right strip is 5 pixels wide at half scale: seen only if nothing is cut off.
    EXPECT_TRUE(AllNear(*play, RIGHT_STRIP_POINTS, STRIP_COLOUR))
        << "no right strip" << Evidence(*play, "play");
    EXPECT_FALSE(screen::Near(play->At(160, 120), STRIP_COLOUR, COLOUR_TOLERANCE))
        << "no play field between the strips" << Evidence(*play, "play");

    ASSERT_TRUE(session.KeyDown("Escape"));
    auto code = program.WaitForExit(EXIT_DEADLINE);
    session.KeyUp("Escape");
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0);
}

}  // namespace
