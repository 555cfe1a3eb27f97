// The SDL host on screens that change: on an Xvfb of the test's own whose size xrandr changes (with
// openbox on it when the session has a window manager, so that both runs of the x11 label count),
// full screen follows the new size and lays the picture out again, a window fits inside the screen
// it opens on, and losing the focus in full screen pauses; and DISPLAY naming an X server's second
// screen opens the game there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/user.h"
#include "tests/support/program_runs.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/x_session.h"
#include "tests/support/x_window.h"

namespace {

using namespace xwindow;
using runs::milliseconds;

constexpr milliseconds SERVER_DEADLINE{5000};
constexpr milliseconds POLL_INTERVAL{20};
// The dimmed picture's channels are 2/5 of the game's.
constexpr int DIM_NUMERATOR = 2;
constexpr int DIM_DENOMINATOR = 5;
constexpr const char* EVIDENCE_FOLDER = "screen_change";

struct Size {
    int width;
    int height;
};

// The screen sizes xrandr switches between; Xvfb's screen never grows past the size it started at.
constexpr Size SMALLER_SIZES[] = {{1024, 768}, {800, 600}, {320, 240}, {560, 240}, {320, 400}};

std::string ModeName(Size size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height) + "_test";
}

std::string Xrandr(const std::string& display, const std::string& arguments)
{
    return "DISPLAY='" + display + "' timeout 5 xrandr " + arguments + " 2>&1";
}

// Xvfb's one output takes any mode added to it; its timings are never used.
bool AddMode(const std::string& display, Size size)
{
    const int w = size.width;
    const int h = size.height;
    const std::string line =
        ModeName(size) + " 60 " + std::to_string(w) + " " + std::to_string(w + 8) + " " +
        std::to_string(w + 16) + " " + std::to_string(w + 24) + " " + std::to_string(h) + " " +
        std::to_string(h + 1) + " " + std::to_string(h + 2) + " " + std::to_string(h + 3);
    return runs::RunCommand(Xrandr(display, "--newmode " + line)).status == 0 &&
           runs::RunCommand(Xrandr(display, "--addmode screen " + ModeName(size))).status == 0;
}

bool SetScreenSize(const std::string& display, Size size)
{
    const std::string mode =
        size.width == SCREEN_WIDTH && size.height == SCREEN_HEIGHT
            ? std::to_string(SCREEN_WIDTH) + "x" + std::to_string(SCREEN_HEIGHT)
            : ModeName(size);
    return runs::RunCommand(Xrandr(display, "--output screen --mode " + mode)).status == 0;
}

// The test program's own X server, for its whole run: SDL's video, once up, stays on one.
struct ChangingScreen {
    runs::TestDirectory directory{"torvak_screen_change_server_"};
    runs::TestDirectory managerDirectory{"torvak_screen_change_manager_"};
    std::optional<xsession::XServer> server;
    std::optional<runs::Child> manager;
    std::string failure;
};

ChangingScreen& TheScreen()
{
    static ChangingScreen screen;
    return screen;
}

// Empty when the server is up with its modes (and openbox where the session has a manager), else
// what failed.
std::string StartChangingScreen()
{
    ChangingScreen& changing = TheScreen();
    const char* session = std::getenv("DISPLAY");
    const bool withManager = session != nullptr && xsession::Session(session).HasWindowManager();
    auto server = xsession::StartXServer(SCREEN_WIDTH, SCREEN_HEIGHT, changing.directory.Path());
    if (!server) return "no Xvfb";
    changing.server.emplace(std::move(*server));
    const std::string display = changing.server->display;
    for (Size size : SMALLER_SIZES) {
        if (!AddMode(display, size)) return "xrandr could not add " + ModeName(size);
    }
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    if (withManager) {
        // A window mapped while openbox starts up can be lost to it: its start-up command says
        // when it manages windows.
        const std::string ready = changing.managerDirectory.Path() + "/ready";
        changing.manager.emplace(
            runs::Child::Start({"/usr/bin/openbox", "--startup", "/usr/bin/touch " + ready},
                               changing.managerDirectory.Path(), runs::EnvironmentWithout({})));
        const auto end = runs::Clock::now() + SERVER_DEADLINE;
        while (access(ready.c_str(), F_OK) != 0 && runs::Clock::now() < end) {
            std::this_thread::sleep_for(POLL_INTERVAL);
        }
        if (!xsession::Session(display).HasWindowManager()) return "openbox did not start";
    }
    return "";
}

bool Activated(const MSG& message)
{
    return message.message == WM_ACTIVATE && HIWORD(message.wParam) == 0 &&
           LOWORD(message.wParam) != WA_INACTIVE;
}

screen::Rgb Shown(int index, bool dimmed)
{
    const PALETTEENTRY entry = PatternColour(index);
    auto channel = [&](BYTE value) {
        return static_cast<std::uint8_t>(dimmed ? value * DIM_NUMERATOR / DIM_DENOMINATOR : value);
    };
    return {channel(entry.peRed), channel(entry.peGreen), channel(entry.peBlue)};
}

// Where the picture stands on a full screen of this size: whole-pixel scale, centred.
struct Place {
    int left;
    int top;
    int scale;
};

Place FullScreenPlace(Size size)
{
    int scale = std::min(size.width / screen::PICTURE_WIDTH, size.height / screen::PICTURE_HEIGHT);
    return {(size.width - screen::PICTURE_WIDTH * scale) / 2,
            (size.height - screen::PICTURE_HEIGHT * scale) / 2, scale};
}

// Empty when the screenshot shows the pattern at `place`, its corners and middle each as their
// blocks and black around them, else the first point that is not.
std::string WrongPlace(const screen::Image& shot, Size size, Place place, bool dimmed)
{
    if (shot.width != size.width || shot.height != size.height) {
        return "a " + std::to_string(shot.width) + "x" + std::to_string(shot.height) + " screen";
    }
    const int right = screen::PICTURE_WIDTH - 1;
    const int bottom = screen::PICTURE_HEIGHT - 1;
    const int points[][2] = {{0, 0}, {right, 0}, {0, bottom}, {right, bottom}, {320, 240}};
    for (const auto& point : points) {
        const int x = place.left + point[0] * place.scale + place.scale - 1;
        const int y = place.top + point[1] * place.scale + place.scale - 1;
        if (shot.At(x, y) != Shown(PatternIndex(point[0], point[1]), dimmed)) {
            return "picture pixel " + std::to_string(point[0]) + "," + std::to_string(point[1]);
        }
    }
    if (place.left > 0 && shot.At(place.left - 1, place.top) != BLACK) return "no border left";
    if (place.top > 0 && shot.At(place.left, place.top - 1) != BLACK) return "no border above";
    return "";
}

// The 640x480 window, or on a smaller screen the largest of its shape that fits there.
Size FittedWindow(Size screenSize)
{
    if (screenSize.width >= WINDOWED_WIDTH && screenSize.height >= WINDOWED_HEIGHT) {
        return {WINDOWED_WIDTH, WINDOWED_HEIGHT};
    }
    const int byWidth = screenSize.width * WINDOWED_HEIGHT / WINDOWED_WIDTH;
    if (byWidth <= screenSize.height) return {screenSize.width, byWidth};
    return {screenSize.height * WINDOWED_WIDTH / WINDOWED_HEIGHT, screenSize.height};
}

class ScreenChange : public WindowTest {
protected:
    static void SetUpTestSuite()
    {
        screen::ClearKeptPictures(EVIDENCE_FOLDER, "failed-");
        TheScreen().failure = StartChangingScreen();
    }

    void SetUp() override
    {
        ASSERT_EQ(TheScreen().failure, "");
        framesWhileMinimised = false;
        display = TheScreen().server->display;
        ASSERT_NO_FATAL_FAILURE(OpenWindow(display));
        ASSERT_TRUE(Covers({SCREEN_WIDTH, SCREEN_HEIGHT}));
    }

    void TearDown() override
    {
        WindowTest::TearDown();
        if (session) SetScreenSize(display, {SCREEN_WIDTH, SCREEN_HEIGHT});
    }

    // True once the window covers a screen of this size exactly.
    bool Covers(Size size)
    {
        auto covering = [&](const xsession::Geometry& g) {
            return g.left == 0 && g.top == 0 && g.width == size.width && g.height == size.height;
        };
        const std::optional<xsession::Geometry> geometry = GeometryOnceIt(covering);
        return geometry.has_value() && covering(*geometry);
    }

    // Empty once the screen shows the pattern at `place`, else what was wrong at the deadline,
    // with the screenshot kept.
    std::string ShownAt(Size size, Place place, bool dimmed = false)
    {
        std::optional<screen::Image> shot;
        std::string wrong = "no screenshot";
        PumpUntil(
            [&] {
                shot = session->Grab();
                wrong = shot ? WrongPlace(*shot, size, place, dimmed) : "no screenshot";
                return wrong.empty();
            },
            EVENT_DEADLINE);
        if (wrong.empty() || !shot) return wrong;
        return wrong + KeepFailure(*shot, EVIDENCE_FOLDER);
    }

    std::string display;
};

// Smaller and back: each new size is covered, and the picture is laid out for it (the old
// layout would show only its top-left part, or stand off-centre).
TEST_F(ScreenChange, FullScreenTakesEachNewSizeAndLaysThePictureOutAgain)
{
    const Size sizes[] = {{1024, 768}, {800, 600}, {SCREEN_WIDTH, SCREEN_HEIGHT}, {1024, 768}};
    for (Size size : sizes) {
        SCOPED_TRACE(ModeName(size));
        ASSERT_TRUE(SetScreenSize(display, size));
        EXPECT_TRUE(Covers(size));
        EXPECT_EQ(ShownAt(size, FullScreenPlace(size)), "");
    }
}

// Alt+Enter on a screen that changed: the window opens inside it, shrunk in the picture's shape
// where the screen is smaller than the window; Alt+Enter again covers the new size.
TEST_F(ScreenChange, AWindowOpensInsideTheScreenAsItIsNow)
{
    // Larger than the window, and smaller in the window's shape, wider and taller.
    const Size cases[] = {{800, 600}, {320, 240}, {560, 240}, {320, 400}};
    for (Size size : cases) {
        SCOPED_TRACE(ModeName(size));
        ASSERT_TRUE(SetScreenSize(display, size));
        ASSERT_TRUE(Covers(size));
        ASSERT_TRUE(Xdotool("key alt+Return"));
        const Size expected = FittedWindow(size);
        // A window manager puts its frame around the window, which may then reach past the
        // screen's edge: only the window's size and its corner are the game's.
        const bool framed = session->HasWindowManager();
        auto inside = [&](const xsession::Geometry& g) {
            return g.width == expected.width && g.height == expected.height && g.left >= 0 &&
                   g.top >= 0 &&
                   (framed || (g.left + g.width <= size.width && g.top + g.height <= size.height));
        };
        const std::optional<xsession::Geometry> windowed = GeometryOnceIt(inside);
        ASSERT_TRUE(windowed.has_value());
        EXPECT_TRUE(inside(*windowed)) << windowed->width << "x" << windowed->height << " at "
                                       << windowed->left << "," << windowed->top;
        session->Focus(id);
        ASSERT_TRUE(Xdotool("key alt+Return"));
        EXPECT_TRUE(Covers(size));
    }
}

// With a window manager SDL minimises the window; without one it stays in sight, dimmed, as the
// pause key shows it. The focus given back, the game goes on.
TEST_F(ScreenChange, LosingTheFocusInFullScreenPausesWithOrWithoutAWindowManager)
{
    runs::TestDirectory otherDirectory("torvak_screen_change_other_");
    auto other = runs::Child::Start(
        {"/usr/bin/xmessage", "-title", "other", "-geometry", "+400+100", "another program"},
        otherDirectory.Path(), runs::EnvironmentWithout({}));
    const std::optional<std::string> otherWindow =
        session->FindWindow("other", WINDOW_DEADLINE, other);
    ASSERT_TRUE(otherWindow.has_value()) << "xmessage did not show";
    // The first frame shown is what takes the window full screen.
    const Size first = {SCREEN_WIDTH, SCREEN_HEIGHT};
    ASSERT_EQ(ShownAt(first, FullScreenPlace(first)), "");
    ClearReceived();
    session->Focus(*otherWindow);
    EXPECT_TRUE(PumpUntil([] { return Received(Minimised); }, EVENT_DEADLINE))
        << "the game was not paused";
    if (!session->HasWindowManager()) {
        EXPECT_EQ(ShownAt(first, FullScreenPlace(first), true), "");
    }

    ClearReceived();
    ASSERT_TRUE(session->Restore(id));
    session->Focus(id);
    EXPECT_TRUE(PumpUntil([] { return Received(Activated); }, EVENT_DEADLINE))
        << "the game did not go on";
}

// An X server of two screens, DISPLAY naming the second: the game covers that one.
TEST(SecondScreen, DisplayNamingTheSecondScreenOpensTheGameThere)
{
    const Size second = {800, 600};
    runs::TestDirectory serverDirectory("torvak_second_screen_server_");
    auto server = xsession::StartXServer(
        {{SCREEN_WIDTH, SCREEN_HEIGHT}, {second.width, second.height}}, serverDirectory.Path());
    ASSERT_TRUE(server) << "no Xvfb of two screens";
    const std::string display = server->display + ".1";

    runs::TestDirectory programDirectory("torvak_second_screen_");
    auto program = runs::Child::Start(
        {TORVAK_PROGRAM}, programDirectory.Path(),
        runs::WithVariable(runs::EnvironmentWithout({"WAYLAND_DISPLAY"}), "DISPLAY", display));
    xsession::Session session(display);
    const std::optional<std::string> found = session.FindWindow(TITLE, WINDOW_DEADLINE, program);
    ASSERT_TRUE(found.has_value()) << "no window on " << display << "; standard error:\n"
                                   << program.StandardError();
    std::optional<xsession::Geometry> geometry;
    const auto coverEnd = runs::Clock::now() + EVENT_DEADLINE;
    do {
        geometry = session.WindowGeometry(*found);
    } while ((!geometry || geometry->width != second.width) && runs::Clock::now() < coverEnd);
    ASSERT_TRUE(geometry.has_value());
    EXPECT_EQ(geometry->width, second.width);
    EXPECT_EQ(geometry->height, second.height);
    session.Focus(*found);
    ASSERT_TRUE(session.KeyDown("Escape"));
    const std::optional<int> code = program.WaitForExit(EVENT_DEADLINE);
    session.KeyUp("Escape");
    EXPECT_EQ(code, 0);
}

}  // namespace
