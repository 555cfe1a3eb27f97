// The Windows builds under Wine, in the virtual desktop of a real X server, as the playthrough
// steps' Game, and what the Wine tests share besides.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/play_screen.h"
#include "tests/support/x_game.h"
#include "tests/support/x_session.h"

namespace winegame {

constexpr const char* WINE = "/usr/bin/wine";

// The debugger lines of the Windows build's good set-up, in order.
inline const std::vector<std::string> SET_UP_LINES = {
    "DirectDrawCreateEx OK\n", "SetCooperativeLevel OK\n",    "SetDisplayMode OK\n",
    "CreateSurface OK\n",      "GetAttachedSurface OK\n",     "DDLoadPalette OK\n",
    "SetPalette OK\n",         "DDLoadBitmap BackImage OK\n", "DDLoadBitmap Strings OK\n",
    "DDLoadBitmap Title OK\n", "DDLoadBitmap Char OK\n",
};

// Each Wine test's SetUp: a session on the X server that scripts/test runs it under, which has
// made the Wine prefix; fails the test fatally when the display or the prefix is not given.
void OpenSession(std::optional<xsession::Session>& session);

// Each Wine test's TearDown, once its programs are ended: waits a while for the prefix's server
// and desktop, which end by themselves once nothing of ours runs.
void WaitForWineToEnd();

// The test's environment with every debugger line on standard error and no offer to install
// Mono or Gecko, which nothing here uses.
std::vector<std::string> WineEnvironment();

// The texts a program gave OutputDebugStringA, as Wine shows them on its standard error.
std::vector<std::string> DebugLines(const std::string& standardError);

// The tests of the set-up: the program's debugger lines once there are as many as a good set-up
// writes, once `ended` holds, or as they are after a deadline long enough for a slow start.
std::vector<std::string> WaitForSetUpLines(const std::function<std::string()>& standardError,
                                           const std::function<bool()>& ended);

class WineGame : public xgame::GameOnX {
public:
    // `program` is the .exe; it runs in `directory`.
    WineGame(xsession::Session& session, std::string program, std::string directory);
    std::string Start() override;

private:
    std::string program;
    std::string directory;
};

// torvak.exe, the modern build: its window covers the desktop from the start, at the desktop's own
// size, or with `arguments` {"--window"} is a window on it.
class ModernWineGame : public xgame::GameOnX {
public:
    ModernWineGame(xsession::Session& session, std::string program, std::string directory,
                   std::vector<std::string> arguments = {});
    std::string Start() override;
    // In a window, the picture is the frame's inside, the 640x480 above its bottom border.
    playscreen::Look TakeLook() override;
    // Looks at the window where it is now, after something else moved it: what went wrong, or
    // nothing.
    std::string FindAgain();

private:
    std::string program;
    std::string directory;
    std::vector<std::string> arguments;
};

}  // namespace winegame
