// Driving a real X server for the tests of the real program: a private Xvfb, finding the game's
// window, keys through xdotool, and minimising and restoring.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/program_runs.h"
#include "tests/support/screen_pictures.h"

namespace xsession {

// An Xvfb of its own on a free display number, stopped when it goes out of scope.
struct XServer {
    runs::Child process;
    std::string display;
};
constexpr int TRUE_COLOUR_DEPTH = 24;
std::optional<XServer> StartXServer(int width, int height, const std::string& directory,
                                    int depth = TRUE_COLOUR_DEPTH);
// One of a server's screens.
struct ScreenShape {
    int width;
    int height;
    int depth = TRUE_COLOUR_DEPTH;
};
// screen_change_test's server of two screens, and the one-screen form: a server of these
// screens, numbered from 0, so that display + ".1" names the second.
std::optional<XServer> StartXServer(const std::vector<ScreenShape>& screens,
                                    const std::string& directory);

struct Geometry {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Talks to one display; every wait is bounded by its deadline.
class Session {
public:
    explicit Session(std::string display) : display(std::move(display)) {}
    const std::string& Display() const { return display; }

    // The id of the first viewable window with this exact title.
    std::optional<std::string> FindWindow(const std::string& title, runs::milliseconds deadline);
    // The same for the window of a program that a test started: nothing as soon as it has ended.
    std::optional<std::string> FindWindow(const std::string& title, runs::milliseconds deadline,
                                          runs::Child& program);
    std::optional<Geometry> WindowGeometry(const std::string& window);
    // True while the window is mapped and viewable.
    bool WindowViewable(const std::string& window);
    // Gives the window the keyboard: activation through the window manager when there is one,
    // plain input focus when there is none.
    void Focus(const std::string& window);
    // Keys go through the XTEST extension to the focused window, as a keyboard's would.
    bool KeyDown(const std::string& key);
    bool KeyUp(const std::string& key);
    // Holds the key for the given time, long enough for the game's per-frame poll to see it.
    bool HoldKey(const std::string& key, runs::milliseconds time);
    // Presses the key and releases it after the given time as the server keeps it, so the hold
    // is as short as asked however busy the machine is.
    bool TapKey(const std::string& key, runs::milliseconds time);
    // Moves the pointer to (x, y) of the screen and clicks the first button there.
    bool Click(int x, int y);
    bool Minimise(const std::string& window);
    bool Restore(const std::string& window);
    // True when a window manager that supports activation is running.
    bool HasWindowManager();

    std::optional<screen::Image> Grab() { return screen::GrabScreen(display); }

private:
    runs::CommandResult Xdotool(const std::string& arguments);
    std::optional<std::string> FindWindowWhile(const std::string& title,
                                               runs::milliseconds deadline,
                                               const std::function<bool()>& worthWaiting);
    std::string display;
};

}  // namespace xsession
