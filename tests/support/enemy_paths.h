// The four paths the enemies come down, as the real-window tests read them off the screen: where
// the ship must stand to be hit, for the tests that end a game on purpose.
#pragma once

#include <vector>

#include "tests/support/play_screen.h"

namespace enemypaths {

// The ship's x at which the lowest enemy it can still meet in time comes down on it (the lowest
// of all when it can meet none), judged from the enemies' boxes; `enemies` is not empty. The
// ship moves a pixel a frame, as the enemies come down.
int MeetingPlace(std::vector<playscreen::Box> enemies, int shipX);

}  // namespace enemypaths
