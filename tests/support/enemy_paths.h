// The four paths the enemies come down, as the real-window tests read them off the screen: which
// path an enemy seen at some row is on, and where the ship must stand for it to be hit.
#pragma once

#include "tests/support/play_screen.h"

namespace enemypaths {

// An enemy's box reaches the ship's in rows 408 to 431; its ship is hit there.
constexpr int FIRST_HIT_ROW = 408;

enum class Path { STRAIGHT, VEER_RIGHT, VEER_LEFT, WAVE };

// The path that passes nearest to where the enemy's box shows.
Path PathOf(const playscreen::Box& enemy);
// The ship's x whose middle meets the middle of an enemy on this path in the ship's row.
int MeetingX(Path path);

}  // namespace enemypaths
