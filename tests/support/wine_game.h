// The classic Windows build under Wine, in the virtual desktop of a real X server, reached through
// xdotool and screenshots: the playthrough steps' Game for Wine.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/support/play_steps.h"
#include "tests/support/program_runs.h"
#include "tests/support/x_session.h"

namespace winegame {

constexpr const char* WINE = "/usr/bin/wine";

// The test's environment with every debugger line on standard error and no offer to install
// Mono or Gecko, which nothing here uses.
std::vector<std::string> WineEnvironment();

class WineGame : public playsteps::Game {
public:
    // `program` is the .exe; it runs in `directory`.
    WineGame(xsession::Session& session, std::string program, std::string directory);

    std::string Start() override;
    playscreen::Look TakeLook() override;
    bool KeyDown(playsteps::Key key) override;
    bool KeyUp(playsteps::Key key) override;
    bool TapKey(playsteps::Key key, runs::milliseconds hold) override;
    std::optional<int> WaitForExit(runs::milliseconds deadline) override;
    std::string StandardError() override;

    // For the Wine test's own checks: the window as placed at the last start.
    const xsession::Geometry& WindowGeometry() const { return geometry; }

private:
    xsession::Session& session;
    std::string program;
    std::string directory;
    std::optional<runs::Child> running;
    xsession::Geometry geometry;
    screen::Placement placement;
};

}  // namespace winegame
