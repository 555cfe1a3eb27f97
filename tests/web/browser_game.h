// The page's game in a headless Chromium, reached through the DevTools driver: the playthrough
// steps' Game for the browser build.
#pragma once

#include <optional>
#include <string>

#include "tests/support/play_steps.h"
#include "tests/web/browser_session.h"

namespace webgame {

// KeyboardEvent.code of the key.
const char* KeyCode(playsteps::Key key);

class BrowserGame : public playsteps::Game {
public:
    // `folder` holds the page, `page` its file; the viewport is the picture's size, so every
    // screenshot is the picture at 1:1.
    BrowserGame(std::string folder, std::string page);

    std::string Start() override;
    playscreen::Look TakeLook() override;
    bool KeyDown(playsteps::Key key) override;
    bool KeyUp(playsteps::Key key) override;
    bool TapKey(playsteps::Key key, runs::milliseconds hold) override;
    // The exit status WinMain returned, once the page says the game ended.
    std::optional<int> WaitForExit(runs::milliseconds deadline) override;
    // The page's console: the debugger's lines and any exception.
    std::string StandardError() override;

    browser::Session& Session() { return *session; }

private:
    std::string folder;
    std::string page;
    std::optional<browser::Session> session;
};

}  // namespace webgame
