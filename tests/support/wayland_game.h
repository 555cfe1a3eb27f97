// The SDL build on a headless Wayland compositor, as the playthrough steps' Game: sway of its own
// as an unprivileged user, the screen read with grim, keys through the tests' virtual keyboard
// client; natively or through the compositor's XWayland.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/play_steps.h"
#include "tests/support/program_runs.h"
#include "tests/support/screen_pictures.h"

namespace waylandgame {

// The evdev code of each key the tests press.
enum KeyCode : unsigned {
    KEY_CODE_ESCAPE = 1,
    KEY_CODE_P = 25,
    KEY_CODE_SPACE = 57,
    KEY_CODE_PRINT = 99,
    KEY_CODE_LEFT = 105,
    KEY_CODE_RIGHT = 106,
    KEY_CODE_PAUSE = 119,
};

// The tests' keyboard client, kept for the compositor's whole run: a key is answered once the
// compositor has it.
class Keyboard {
public:
    Keyboard() = default;
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;
    ~Keyboard();
    // Starts the client (the program at `path`) with `environment` and waits until its keyboard
    // is made: what went wrong, or nothing.
    std::string Start(const std::string& path, const std::vector<std::string>& environment);
    bool Key(unsigned code, bool down);

private:
    bool ReadAnswer(const std::string& wanted);
    pid_t pid = -1;
    int toClient = -1;
    int fromClient = -1;
};

// A headless sway with one 1280x1024 output, stopped with its clients when it goes out of scope.
class Compositor {
public:
    static constexpr int WIDTH = 1280;
    static constexpr int HEIGHT = 1024;
    // `xwayland`: whether X programs get an XWayland server of the compositor's;
    // `keyboardClient`: the tests' virtual keyboard program.
    Compositor(bool xwayland, std::string keyboardClient)
        : xwayland(xwayland), keyboardClient(std::move(keyboardClient))
    {
    }
    // Starts sway and the keyboard: what went wrong, or nothing.
    std::string Start();
    // The environment a client of the compositor runs with: the test's, less every display but
    // the compositor's (and its X server's when `asX`).
    std::vector<std::string> ClientEnvironment(bool asX) const;
    std::optional<screen::Image> Grab() const;
    bool Key(unsigned code, bool down) { return keyboard.Key(code, down); }
    // Down, then up after `hold`.
    bool TapKey(unsigned code, runs::milliseconds hold);
    // True once the compositor's tree holds a window titled `title`.
    bool HasWindow(const std::string& title) const;
    // True once the tree holds a window that came by `shell` (sway's name for its protocol).
    bool HasWindowOfShell(const std::string& shell) const;

private:
    std::string Swaymsg(const std::string& arguments) const;
    bool xwayland;
    std::string keyboardClient;
    std::optional<runs::TestDirectory> runtime;
    std::optional<runs::Child> sway;
    std::string socket;
    std::string ipcSocket;
    std::string xDisplay;
    Keyboard keyboard;
};

// The SDL build on the compositor, full screen: natively, or through XWayland with both displays
// set, as a desktop session has them.
class WaylandGame : public playsteps::Game {
public:
    WaylandGame(Compositor& compositor, std::vector<std::string> argv, bool throughX)
        : compositor(compositor), argv(std::move(argv)), throughX(throughX)
    {
    }
    std::string Start() override;
    playscreen::Look TakeLook() override;
    bool KeyDown(playsteps::Key key) override;
    bool KeyUp(playsteps::Key key) override;
    bool TapKey(playsteps::Key key, runs::milliseconds hold) override;
    std::optional<int> WaitForExit(runs::milliseconds deadline) override;
    std::string StandardError() override;

    // For a test's own steps: the folder the program runs in.
    const std::string& Folder() const { return directory->Path(); }

private:
    Compositor& compositor;
    std::vector<std::string> argv;
    bool throughX;
    std::optional<runs::TestDirectory> directory;
    std::optional<runs::Child> program;
};

}  // namespace waylandgame
