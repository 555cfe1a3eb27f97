// The classic Windows build under Wine, in the virtual desktop of a real X server, as the
// playthrough steps' Game.
#pragma once

#include <string>
#include <vector>

#include "tests/support/x_game.h"
#include "tests/support/x_session.h"

namespace winegame {

constexpr const char* WINE = "/usr/bin/wine";

// The test's environment with every debugger line on standard error and no offer to install
// Mono or Gecko, which nothing here uses.
std::vector<std::string> WineEnvironment();

class WineGame : public xgame::GameOnX {
public:
    // `program` is the .exe; it runs in `directory`.
    WineGame(xsession::Session& session, std::string program, std::string directory);
    std::string Start() override;

private:
    std::string program;
    std::string directory;
};

}  // namespace winegame
