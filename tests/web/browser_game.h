// The page's game in a headless browser (Chromium, or Firefox as TORVAK_BROWSER says), reached
// through the browser driver: the playthrough steps' Game for the browser build.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "tests/support/play_steps.h"
#include "tests/web/browser_session.h"

namespace webgame {

// KeyboardEvent.code of the key.
const char* KeyCode(playsteps::Key key);

// A phone's touch screen: its size in CSS pixels, at one device pixel each so that the picture
// stays 640x480 on it, with room below the picture for the touch controls.
struct TouchScreen {
    int width;
    int height;
};

class BrowserGame : public playsteps::Game {
public:
    // `folder` holds the page, `page` its file; the viewport is the picture's size, so every
    // screenshot is the picture at 1:1.
    BrowserGame(std::string folder, std::string page);
    // Played by touch on `screen`: the keys are fingers on the page's controls (the first Space
    // of each start a tap on the picture), and each look is the canvas's rectangle.
    BrowserGame(std::string folder, std::string page, TouchScreen screen);

    std::string Start() override;
    playscreen::Look TakeLook() override;
    bool KeyDown(playsteps::Key key) override;
    bool KeyUp(playsteps::Key key) override;
    bool TapKey(playsteps::Key key, runs::milliseconds hold) override;
    // The exit status WinMain returned, once the page says the game ended.
    std::optional<int> WaitForExit(runs::milliseconds deadline) override;
    // The page's console: the debugger's lines and any exception.
    std::string StandardError() override;
    // One under what the browser gave the page in time (browser::Session::LeastFrameRate).
    int LeastFrameRate();

    browser::Session& Session() { return *session; }

private:
    // The finger that gives the key and the element it touches; nothing for Escape.
    std::optional<std::pair<int, std::string>> Finger(playsteps::Key key);

    std::string folder;
    std::string page;
    std::optional<browser::Session> session;
    std::optional<TouchScreen> touchScreen;
    bool tappedPicture = false;
    std::optional<std::array<double, 4>> canvasRect;
};

// The element's rectangle on the page in CSS pixels: left, top, width, height; nothing when
// the page has no such element.
std::optional<std::array<double, 4>> ElementRect(browser::Session& session, const std::string& id);

}  // namespace webgame
