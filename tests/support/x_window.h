// The test window of the SDL host in a real X server: its class, opening and focusing it, the
// messages it received, and pumping them while a pattern is shown.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/user.h"
#include "tests/support/program_runs.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/x_session.h"

namespace xwindow {

constexpr const char* TITLE = "TORVAK";
// The screen the tests start on, and the colour around the picture there.
constexpr int SCREEN_WIDTH = 1280;
constexpr int SCREEN_HEIGHT = 1024;
constexpr screen::Rgb BLACK{0, 0, 0};
constexpr int WINDOWED_WIDTH = 640;
constexpr int WINDOWED_HEIGHT = 480;
constexpr runs::milliseconds WINDOW_DEADLINE{10000};
constexpr runs::milliseconds EVENT_DEADLINE{5000};

// Every message the window received since the test began, oldest first.
const std::vector<MSG>& ReceivedMessages();
// Forgets them, so that a test can wait for one that comes after.
void ClearReceived();
bool Received(const std::function<bool(const MSG&)>& matches);
bool Minimised(const MSG& message);

// A picture whose every pixel differs from its neighbours, so any blur or misplacement shows.
BYTE PatternIndex(int x, int y);
PALETTEENTRY PatternColour(int index);
struct Pattern {
    std::vector<BYTE> pixels;
    std::vector<PALETTEENTRY> palette;
};
Pattern MakePattern();

// Keeps the screenshot as the running test's failure in `folder`; says where, for its message.
std::string KeepFailure(const screen::Image& shot, const std::string& folder);

// The base of host_test's and screen_change_test's fixtures (who call all of this header): the
// window, closed after each test.
class WindowTest : public ::testing::Test {
protected:
    void TearDown() override;

    // Opens the window on `display` and focuses it; a fatal failure when it does not show.
    void OpenWindow(const std::string& display);

    // Handles every waiting message and flips the pattern, until `done` or the deadline.
    bool PumpUntil(const std::function<bool()>& done, runs::milliseconds deadline);
    // The window's geometry once it matches, else the last one read by the deadline.
    std::optional<xsession::Geometry> GeometryOnceIt(
        const std::function<bool(const xsession::Geometry&)>& matches);
    bool Xdotool(const std::string& arguments);

    HWND window = nullptr;
    std::optional<xsession::Session> session;
    std::string id;
    Pattern pattern = MakePattern();
    // False to show no frames while the window was told it is minimised, as the game.
    bool framesWhileMinimised = true;
};

}  // namespace xwindow
