// The pause key's steps, written once for every build that shows the game in a real window on an
// X server: Pause dims and holds the last picture and the game goes on where it stopped; P pauses
// too, and Escape still quits while paused.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/play_screen.h"
#include "tests/support/play_steps.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/x_session.h"

namespace pausesteps {

// What the steps need of the display beyond the Game: a key tapped by its X name, and the whole
// screen.
struct Display {
    std::function<bool(const std::string& key, runs::milliseconds hold)> tapKey;
    std::function<std::optional<screen::Image>()> grab;
};

class PauseSteps {
public:
    // Over the playthrough steps of the game on `display`, whose art they have loaded; reads the
    // background's art too (a fatal failure when it cannot).
    PauseSteps(Display display, playsteps::PlaySteps& steps);
    // The same on an X server.
    PauseSteps(xsession::Session& session, playsteps::PlaySteps& steps);

    // The steps after those that started the program and a game: each attempt at the pause in a
    // fresh game, young enough that no enemy can have come down on the ship; the last one ends
    // the program.
    std::vector<playsteps::PlaySteps::Step> Steps();

private:
    // Pauses with `key` (Pause and P are not among the steps' keys): the paused picture, once it
    // shows, and the look just before the key.
    std::optional<playscreen::Look> PauseWith(const std::string& key, playscreen::Look& before);
    void TryPausing();
    void CheckPausedPicture(const playscreen::Look& paused, const playscreen::Look& before);
    // False when chance left no enemy to follow.
    bool CheckGoingOn(const playscreen::Look& paused);
    void QuitWhilePaused();

    Display display;
    playsteps::PlaySteps& steps;
    screen::Bitmap dimmedBack;
};

}  // namespace pausesteps
