// The SDL build of the game as a child process on an X server, reached through xdotool and
// screenshots: the playthrough steps' Game for X11.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/support/play_steps.h"
#include "tests/support/program_runs.h"
#include "tests/support/x_session.h"

namespace xgame {

// The key's name as xdotool and XStringToKeysym know it.
const char* KeyName(playsteps::Key key);

class XGame : public playsteps::Game {
public:
    // `argv` starts the program, full screen; each start gets a fresh working directory.
    XGame(xsession::Session& session, std::vector<std::string> argv);

    std::string Start() override;
    playscreen::Look TakeLook() override;
    bool KeyDown(playsteps::Key key) override;
    bool KeyUp(playsteps::Key key) override;
    bool TapKey(playsteps::Key key, runs::milliseconds hold) override;
    std::optional<int> WaitForExit(runs::milliseconds deadline) override;
    std::string StandardError() override;

    // For the X11 test's own steps: the window as found and placed at the last start.
    const std::string& Window() const { return window; }
    const xsession::Geometry& WindowGeometry() const { return geometry; }
    xsession::Session& Session() { return session; }

private:
    xsession::Session& session;
    std::vector<std::string> argv;
    std::optional<runs::TestDirectory> directory;
    std::optional<runs::Child> program;
    std::string window;
    xsession::Geometry geometry;
    screen::Placement placement;
};

}  // namespace xgame
