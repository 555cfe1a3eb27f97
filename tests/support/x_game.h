// The builds of the game that show on an X server, as the playthrough steps' Game: the SDL build,
// and what it shares with the Windows build under Wine (wine_game.h).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/play_steps.h"
#include "tests/support/program_runs.h"
#include "tests/support/x_session.h"

namespace xgame {

// The key's name as xdotool and XStringToKeysym know it.
const char* KeyName(playsteps::Key key);

// A build on an X server: the program a child process, its picture read off the screen, keys
// through the X server. Each build says how it starts.
class GameOnX : public playsteps::Game {
public:
    explicit GameOnX(xsession::Session& session) : session(session) {}

    playscreen::Look TakeLook() override;
    bool KeyDown(playsteps::Key key) override;
    bool KeyUp(playsteps::Key key) override;
    bool TapKey(playsteps::Key key, runs::milliseconds hold) override;
    std::optional<int> WaitForExit(runs::milliseconds deadline) override;
    std::string StandardError() override;

    // For a test's own steps: the window as found and placed at the last start.
    const std::string& Window() const { return window; }
    const xsession::Geometry& WindowGeometry() const { return geometry; }

protected:
    // Starts the program (ending one still running) and finds its window, or the window titled
    // `title` that shows it: what went wrong, or nothing.
    std::string Launch(const std::vector<std::string>& argv, const std::string& directory,
                       const std::vector<std::string>& environment,
                       const std::string& title = playscreen::WINDOW_TITLE);
    // Places the picture in the window once `settled` holds of its geometry, or as it is at the
    // deadline: what went wrong, or nothing.
    std::string Place(const std::function<bool(const xsession::Geometry&)>& settled,
                      runs::milliseconds deadline);

    xsession::Session& session;

private:
    std::optional<runs::Child> program;
    std::string window;
    xsession::Geometry geometry;
    screen::Placement placement;
};

// The SDL build, which starts full screen.
class XGame : public GameOnX {
public:
    // `argv` starts the program; each start gets a fresh working directory.
    XGame(xsession::Session& session, std::vector<std::string> argv);
    std::string Start() override;

private:
    std::vector<std::string> argv;
    std::optional<runs::TestDirectory> directory;
};

}  // namespace xgame
