// The SDL host in a real X server, driven through the Win32 calls: keys, the pointer, minimising,
// Alt+F4, Alt+Enter and the picture on the screen. Runs with and without a window manager.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/host.h"
#include "platform/messages.h"
#include "platform/user.h"
#include "tests/support/program_runs.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/x_session.h"

namespace {

using runs::milliseconds;

constexpr const char* TITLE = "TORVAK";
constexpr int SCREEN_WIDTH = 1280;
constexpr int SCREEN_HEIGHT = 1024;
constexpr int WHOLE_SCALE = 2;
constexpr int PICTURE_TOP = (SCREEN_HEIGHT - screen::PICTURE_HEIGHT * WHOLE_SCALE) / 2;
constexpr int WINDOWED_WIDTH = 640;
constexpr int WINDOWED_HEIGHT = 480;
constexpr screen::Rgb BLACK{0, 0, 0};
constexpr int PALETTE_SIZE = 256;
constexpr SHORT KEY_DOWN_BIT = static_cast<SHORT>(0x8000);
constexpr milliseconds WINDOW_DEADLINE{10000};
constexpr milliseconds EVENT_DEADLINE{5000};
constexpr milliseconds QUIET_TIME{1000};
constexpr milliseconds PUMP_INTERVAL{10};

// The tests run in the build's tests folder.
constexpr const char* EVIDENCE_FOLDER = "host";

std::vector<MSG> received;

LRESULT RecordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    received.push_back(MSG{window, message, wParam, lParam});
    return DefWindowProcA(window, message, wParam, lParam);
}

bool Received(const std::function<bool(const MSG&)>& matches)
{
    for (const MSG& message : received) {
        if (matches(message)) return true;
    }
    return false;
}

std::function<bool(const MSG&)> Message(UINT type, WPARAM wParam)
{
    return [=](const MSG& message) { return message.message == type && message.wParam == wParam; };
}

bool Minimised(const MSG& message)
{
    return message.message == WM_ACTIVATE && HIWORD(message.wParam) != 0;
}

bool KeyHeld(int virtualKey)
{
    return (GetAsyncKeyState(virtualKey) & KEY_DOWN_BIT) != 0;
}

// A picture whose every pixel differs from its neighbours, so any blur or misplacement shows.
BYTE PatternIndex(int x, int y)
{
    return static_cast<BYTE>(x * 3 + y * 5);
}

PALETTEENTRY PatternColour(int index)
{
    return {static_cast<BYTE>(index), static_cast<BYTE>(255 - index), static_cast<BYTE>(index * 37),
            0};
}

struct Pattern {
    std::vector<BYTE> pixels;
    std::vector<PALETTEENTRY> palette;
};

Pattern MakePattern()
{
    Pattern pattern;
    pattern.pixels.resize(screen::PICTURE_WIDTH * screen::PICTURE_HEIGHT);
    for (int y = 0; y < screen::PICTURE_HEIGHT; ++y) {
        for (int x = 0; x < screen::PICTURE_WIDTH; ++x) {
            pattern.pixels[y * screen::PICTURE_WIDTH + x] = PatternIndex(x, y);
        }
    }
    for (int i = 0; i < PALETTE_SIZE; ++i) pattern.palette.push_back(PatternColour(i));
    return pattern;
}

screen::Rgb Shown(const PALETTEENTRY& entry)
{
    return {entry.peRed, entry.peGreen, entry.peBlue};
}

std::string Evidence(const screen::Image& shot)
{
    return screen::KeepPicture(
        shot, EVIDENCE_FOLDER,
        std::string("failed-") + testing::UnitTest::GetInstance()->current_test_info()->name());
}

class SdlHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
        static const bool registered = [] {
            WNDCLASSA windowClass = {};
            windowClass.lpfnWndProc = RecordingProcedure;
            windowClass.lpszClassName = TITLE;
            // Once for the run, so that the folder holds this run's screenshots only.
            screen::ClearKeptPictures(EVIDENCE_FOLDER, "failed-");
            return RegisterClassA(&windowClass) != 0;
        }();
        ASSERT_TRUE(registered);
        received.clear();
        window =
            CreateWindowExA(WS_EX_TOPMOST, TITLE, TITLE, WS_OVERLAPPEDWINDOW, 0, 0, WINDOWED_WIDTH,
                            WINDOWED_HEIGHT, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ShowWindow(window, SW_SHOWNORMAL);
        session.emplace(display);
        std::optional<std::string> found = session->FindWindow(TITLE, WINDOW_DEADLINE);
        ASSERT_TRUE(found.has_value()) << "no viewable window titled " << TITLE;
        id = *found;
        session->Focus(id);
    }

    void TearDown() override
    {
        if (window != nullptr) DestroyWindow(window);
    }

    // Handles every waiting message and flips the pattern, until `done` or the deadline.
    bool PumpUntil(const std::function<bool()>& done, milliseconds deadline)
    {
        const auto end = runs::Clock::now() + deadline;
        for (;;) {
            MSG message;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE) != 0 &&
                   GetMessageA(&message, nullptr, 0, 0) != 0) {
                DispatchMessageA(&message);
            }
            if (done()) return true;
            if (runs::Clock::now() >= end) return false;
            host::PresentPicture(pattern.pixels.data(), screen::PICTURE_WIDTH,
                                 screen::PICTURE_HEIGHT, screen::PICTURE_WIDTH,
                                 pattern.palette.data());
            std::this_thread::sleep_for(PUMP_INTERVAL);
        }
    }

    bool PumpUntilReceived(const std::function<bool(const MSG&)>& matches)
    {
        return PumpUntil([&] { return Received(matches); }, EVENT_DEADLINE);
    }

    std::optional<xsession::Geometry> GeometryOnceIt(
        const std::function<bool(const xsession::Geometry&)>& matches)
    {
        std::optional<xsession::Geometry> geometry;
        PumpUntil(
            [&] {
                geometry = session->WindowGeometry(id);
                return geometry.has_value() && matches(*geometry);
            },
            EVENT_DEADLINE);
        return geometry;
    }

    bool Xdotool(const std::string& arguments)
    {
        return runs::RunCommand("DISPLAY='" + session->Display() + "' timeout 5 xdotool " +
                                arguments + " 2>/dev/null")
                   .status == 0;
    }

    HWND window = nullptr;
    std::optional<xsession::Session> session;
    std::string id;
    Pattern pattern = MakePattern();
};

TEST_F(SdlHost, ShowingTheWindowActivatesItFirst)
{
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
    received.clear();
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
    received.clear();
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

    received.clear();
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

    int wrongPixels = 0;
    std::string firstWrong;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            const int pictureY = (y - PICTURE_TOP) / WHOLE_SCALE;
            const bool inPicture = y >= PICTURE_TOP && pictureY < screen::PICTURE_HEIGHT;
            const screen::Rgb expected =
                inPicture ? Shown(pattern.palette[PatternIndex(x / WHOLE_SCALE, pictureY)]) : BLACK;
            if (shot->At(x, y) == expected) continue;
            if (wrongPixels++ == 0) {
                firstWrong = std::to_string(x) + "," + std::to_string(y);
            }
        }
    }
    EXPECT_EQ(wrongPixels, 0) << "first wrong screen pixel at " << firstWrong << Evidence(*shot);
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
