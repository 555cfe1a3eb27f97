// The SDL host in a real X server, driven through the Win32 calls: keys, the pointer, minimising,
// Alt+F4, Alt+Enter and the picture on the screen, full and in windows of other sizes. Runs with
// and without a window manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/standin/messages.h"
#include "platform/user.h"
#include "tests/support/program_runs.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/x_session.h"
#include "tests/support/x_window.h"

namespace {

using namespace xwindow;
using runs::milliseconds;

constexpr int WHOLE_SCALE = 2;
constexpr int PICTURE_TOP = (SCREEN_HEIGHT - screen::PICTURE_HEIGHT * WHOLE_SCALE) / 2;
constexpr SHORT KEY_DOWN_BIT = static_cast<SHORT>(0x8000);
constexpr milliseconds QUIET_TIME{1000};

// The tests run in the build's tests folder.
constexpr const char* EVIDENCE_FOLDER = "host";

std::function<bool(const MSG&)> Message(UINT type, WPARAM wParam)
{
    return [=](const MSG& message) { return message.message == type && message.wParam == wParam; };
}

bool KeyHeld(int virtualKey)
{
    return (GetAsyncKeyState(virtualKey) & KEY_DOWN_BIT) != 0;
}

screen::Rgb Shown(const PALETTEENTRY& entry)
{
    return {entry.peRed, entry.peGreen, entry.peBlue};
}

std::string Evidence(const screen::Image& shot)
{
    return KeepFailure(shot, EVIDENCE_FOLDER);
}

// Where the pattern should stand in an area of the screen: `scale` x `scale` blocks from
// (pictureLeft, pictureTop), black around them.
struct ShownPlace {
    int width;
    int height;
    int pictureLeft;
    int pictureTop;
    int scale;
};

screen::Rgb Expected(const Pattern& pattern, const ShownPlace& place, int x, int y)
{
    const int pictureX = x - place.pictureLeft;
    const int pictureY = y - place.pictureTop;
    if (pictureX < 0 || pictureY < 0 || pictureX >= screen::PICTURE_WIDTH * place.scale ||
        pictureY >= screen::PICTURE_HEIGHT * place.scale)
        return BLACK;
    return Shown(pattern.palette[PatternIndex(pictureX / place.scale, pictureY / place.scale)]);
}

// Empty when every pixel of the area from (left, top) is as expected, else how many are not and
// where the first is.
std::string WrongPixels(const screen::Image& shot, int left, int top, const ShownPlace& place,
                        const Pattern& pattern)
{
    int wrongPixels = 0;
    std::string firstWrong;
    for (int y = 0; y < place.height; ++y) {
        for (int x = 0; x < place.width; ++x) {
            if (shot.At(left + x, top + y) == Expected(pattern, place, x, y)) continue;
            if (wrongPixels++ == 0) firstWrong = std::to_string(x) + "," + std::to_string(y);
        }
    }
    if (wrongPixels == 0) return "";
    return std::to_string(wrongPixels) + " wrong pixels, the first at " + firstWrong;
}

class SdlHost : public WindowTest {
protected:
    static void SetUpTestSuite()
    {
        // Once for the run, so that the folder holds this run's screenshots only.
        screen::ClearKeptPictures(EVIDENCE_FOLDER, "failed-");
    }

    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
        OpenWindow(display);
    }

    bool PumpUntilReceived(const std::function<bool(const MSG&)>& matches)
    {
        return PumpUntil([&] { return Received(matches); }, EVENT_DEADLINE);
    }

    // From the full screen the test starts in to a window of CreateWindowExA's size.
    bool SwitchToWindow()
    {
        if (!GeometryOnceIt([](const xsession::Geometry& g) { return g.width == SCREEN_WIDTH; }))
            return false;
        if (!Xdotool("key alt+Return")) return false;
        std::optional<xsession::Geometry> windowed =
            GeometryOnceIt([](const xsession::Geometry& g) { return g.width == WINDOWED_WIDTH; });
        return windowed.has_value() && windowed->width == WINDOWED_WIDTH;
    }

    // At the screen's corner, so that all of it is on the screen.
    std::optional<xsession::Geometry> ResizeWindow(int width, int height)
    {
        if (!Xdotool("windowmove " + id + " 0 0") ||
            !Xdotool("windowsize " + id + " " + std::to_string(width) + " " +
                     std::to_string(height)))
            return std::nullopt;
        auto onScreen = [&](const xsession::Geometry& g) {
            return g.width == width && g.height == height && g.left >= 0 && g.top >= 0 &&
                   g.left + width <= SCREEN_WIDTH && g.top + height <= SCREEN_HEIGHT;
        };
        std::optional<xsession::Geometry> geometry = GeometryOnceIt(onScreen);
        if (!geometry || !onScreen(*geometry)) return std::nullopt;
        return geometry;
    }

    // A screenshot once `shows` holds for it.
    std::optional<screen::Image> ShotOnceIt(const std::function<bool(const screen::Image&)>& shows)
    {
        std::optional<screen::Image> shot;
        PumpUntil(
            [&] {
                shot = session->Grab();
                return shot.has_value() && shows(*shot);
            },
            EVENT_DEADLINE);
        return shot;
    }
};

TEST_F(SdlHost, ShowingTheWindowActivatesItFirst)
{
    const std::vector<MSG>& received = ReceivedMessages();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.front().message, WM_ACTIVATE);
    EXPECT_EQ(HIWORD(received.front().wParam), 0);
}

TEST_F(SdlHost, KeysArriveAsKeyMessagesAndReadAsHeldWhileDown)
{
    struct Key {
        const char* name;
        int virtualKey;
    };
    const Key keys[] = {{"space", VK_SPACE}, {"Escape", VK_ESCAPE},
                        {"F12", VK_F12},     {"Left", VK_LEFT},
                        {"Right", VK_RIGHT}, {"Return", VK_RETURN},
                        {"a", 'A'},          {"z", 'Z'},
                        {"0", '0'},          {"9", '9'}};
    for (const Key& key : keys) {
        SCOPED_TRACE(key.name);
        ASSERT_TRUE(session->KeyDown(key.name));
        EXPECT_TRUE(PumpUntilReceived(Message(WM_KEYDOWN, key.virtualKey)));
        EXPECT_TRUE(KeyHeld(key.virtualKey));
        ASSERT_TRUE(session->KeyUp(key.name));
        EXPECT_TRUE(PumpUntilReceived(Message(WM_KEYUP, key.virtualKey)));
        EXPECT_FALSE(KeyHeld(key.virtualKey));
    }
}

TEST_F(SdlHost, PointerOverTheWindowAsksForTheCursor)
{
    ClearReceived();
    ASSERT_TRUE(Xdotool("mousemove 300 300"));
    ASSERT_TRUE(Xdotool("mousemove 310 320"));
    EXPECT_TRUE(
        PumpUntilReceived([](const MSG& message) { return message.message == WM_SETCURSOR; }));
}

// With a window manager Alt+F4 is its close command and arrives as the close button would;
// without one the keys arrive as system keys and the default handling closes.
TEST_F(SdlHost, AltF4ClosesTheWindow)
{
    ASSERT_TRUE(Xdotool("key alt+F4"));
    EXPECT_TRUE(PumpUntilReceived(Message(WM_DESTROY, 0)));
    EXPECT_TRUE(Received(Message(WM_CLOSE, 0)));
    if (!session->HasWindowManager()) {
        EXPECT_TRUE(Received([](const MSG& message) {
            return message.message == WM_SYSKEYDOWN && message.wParam == VK_F4 &&
                   (message.lParam & KF_ALTDOWN_LPARAM) != 0;
        }));
    }
    window = nullptr;
}

TEST_F(SdlHost, MinimisingSendsTheMinimisedFlagAndReleasesHeldKeys)
{
    ASSERT_TRUE(session->KeyDown("Right"));
    ASSERT_TRUE(PumpUntilReceived(Message(WM_KEYDOWN, VK_RIGHT)));
    ASSERT_TRUE(KeyHeld(VK_RIGHT));
    ClearReceived();
    session->Minimise(id);
    if (!session->HasWindowManager()) {
        // Nobody iconifies a window on a bare X server: it stays up and the game keeps running.
        EXPECT_FALSE(PumpUntil([] { return Received(Minimised); }, QUIET_TIME));
        EXPECT_TRUE(session->WindowViewable(id));
        session->KeyUp("Right");
        return;
    }
    EXPECT_TRUE(PumpUntilReceived(Minimised));
    EXPECT_FALSE(KeyHeld(VK_RIGHT)) << "a key held while minimised must read as released";
    session->KeyUp("Right");

    ClearReceived();
    ASSERT_TRUE(session->Restore(id));
    EXPECT_TRUE(PumpUntilReceived([](const MSG& message) {
        return message.message == WM_ACTIVATE && HIWORD(message.wParam) == 0 &&
               LOWORD(message.wParam) != WA_INACTIVE;
    }));
}

// At 1280x1024 the picture doubles exactly: 1280x960, 32 black rows above and below.
TEST_F(SdlHost, PictureShowsDoubledSharpAndCentredOnBlack)
{
    std::optional<screen::Image> shot;
    auto pictureArrived = [&] {
        shot = session->Grab();
        if (!shot.has_value()) return false;
        return shot->At(0, PICTURE_TOP) == Shown(pattern.palette[PatternIndex(0, 0)]);
    };
    ASSERT_TRUE(PumpUntil(pictureArrived, EVENT_DEADLINE))
        << "the pattern never showed" << Evidence(shot.value_or(screen::Image{}));
    if (shot->width != SCREEN_WIDTH || shot->height != SCREEN_HEIGHT) {
        GTEST_SKIP() << "needs a " << SCREEN_WIDTH << "x" << SCREEN_HEIGHT << " screen";
    }

    const ShownPlace place = {SCREEN_WIDTH, SCREEN_HEIGHT, 0, PICTURE_TOP, WHOLE_SCALE};
    EXPECT_EQ(WrongPixels(*shot, 0, 0, place, pattern), "") << Evidence(*shot);
}

// In a window of any size the picture is drawn by whole pixels, centred on black: each picture
// pixel is a square block of one size on the screen, never a fraction stretched.
TEST_F(SdlHost, AResizedWindowShowsThePictureByWholePixelsCentredOnBlack)
{
    ASSERT_TRUE(SwitchToWindow());
    const ShownPlace cases[] = {{1000, 900, 180, 210, 1}, {700, 500, 30, 10, 1}};
    for (const ShownPlace& each : cases) {
        SCOPED_TRACE(testing::Message() << each.width << "x" << each.height);
        const std::optional<xsession::Geometry> area = ResizeWindow(each.width, each.height);
        ASSERT_TRUE(area.has_value()) << "the window did not take the size";
        // The picture's first and last pixels and the borders beyond them.
        auto corners = [&](const screen::Image& shot) {
            for (const auto& [x, y] :
                 {std::pair{0, 0}, std::pair{each.pictureLeft, each.pictureTop},
                  std::pair{each.width - 1 - each.pictureLeft, each.height - 1 - each.pictureTop},
                  std::pair{each.width - each.pictureLeft, each.height - each.pictureTop}}) {
                if (shot.At(area->left + x, area->top + y) != Expected(pattern, each, x, y))
                    return false;
            }
            return true;
        };
        std::optional<screen::Image> shot = ShotOnceIt(corners);
        ASSERT_TRUE(shot.has_value() && corners(*shot))
            << "the picture never showed at its place" << Evidence(shot.value_or(screen::Image{}));
        EXPECT_EQ(WrongPixels(*shot, area->left, area->top, each, pattern), "") << Evidence(*shot);
    }
}

// Below the picture's own size it shrinks evenly: its shape kept, touching the window top and
// bottom, centred across, black on either side. (No pattern colour is black.)
TEST_F(SdlHost, AWindowSmallerThanThePictureShowsItShrunkEvenlyAndCentred)
{
    constexpr int WIDTH = 600;
    constexpr int HEIGHT = 400;
    ASSERT_TRUE(SwitchToWindow());
    const std::optional<xsession::Geometry> area = ResizeWindow(WIDTH, HEIGHT);
    ASSERT_TRUE(area.has_value()) << "the window did not take the size";
    struct Box {
        int left = WIDTH;
        int top = HEIGHT;
        int right = -1;
        int bottom = -1;
        int pixels = 0;
    };
    auto pictureBox = [&](const screen::Image& shot) {
        Box box;
        for (int y = 0; y < HEIGHT; ++y) {
            for (int x = 0; x < WIDTH; ++x) {
                if (shot.At(area->left + x, area->top + y) == BLACK) continue;
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
                       std::max(box.bottom, y), box.pixels + 1};
            }
        }
        return box;
    };
    // The 4:3 shape at the window's full height, to the pixel.
    const int shownWidth = HEIGHT * screen::PICTURE_WIDTH / screen::PICTURE_HEIGHT;
    std::optional<screen::Image> shot = ShotOnceIt([&](const screen::Image& image) {
        const Box box = pictureBox(image);
        return box.right - box.left + 1 == shownWidth;
    });
    ASSERT_TRUE(shot.has_value());
    const Box box = pictureBox(*shot);
    EXPECT_EQ(box.top, 0) << Evidence(*shot);
    EXPECT_EQ(box.bottom, HEIGHT - 1);
    EXPECT_EQ(box.right - box.left + 1, shownWidth);
    EXPECT_LE(std::abs(box.left - (WIDTH - 1 - box.right)), 1) << "not centred";
    EXPECT_EQ(box.pixels, (box.right - box.left + 1) * (box.bottom - box.top + 1))
        << "black inside the picture" << Evidence(*shot);
}

TEST_F(SdlHost, AltEnterSwitchesBetweenFullScreenAndAWindow)
{
    std::optional<xsession::Geometry> full = GeometryOnceIt([](const xsession::Geometry& g) {
        return g.width == SCREEN_WIDTH && g.height == SCREEN_HEIGHT;
    });
    ASSERT_TRUE(full.has_value());
    ASSERT_EQ(full->width, SCREEN_WIDTH);

    ASSERT_TRUE(Xdotool("key alt+Return"));
    std::optional<xsession::Geometry> windowed = GeometryOnceIt([](const xsession::Geometry& g) {
        return g.width == WINDOWED_WIDTH && g.height == WINDOWED_HEIGHT;
    });
    ASSERT_TRUE(windowed.has_value());
    EXPECT_EQ(windowed->width, WINDOWED_WIDTH);
    EXPECT_EQ(windowed->height, WINDOWED_HEIGHT);
    // The game saw only a system key.
    EXPECT_TRUE(Received(Message(WM_SYSKEYDOWN, VK_RETURN)));
    EXPECT_FALSE(Received(Message(WM_KEYDOWN, VK_RETURN)));

    session->Focus(id);
    ASSERT_TRUE(Xdotool("key alt+Return"));
    std::optional<xsession::Geometry> again = GeometryOnceIt([](const xsession::Geometry& g) {
        return g.width == SCREEN_WIDTH && g.height == SCREEN_HEIGHT;
    });
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->width, SCREEN_WIDTH);
    EXPECT_EQ(again->height, SCREEN_HEIGHT);
}

}  // namespace
