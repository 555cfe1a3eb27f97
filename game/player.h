// The ship and its one shot.
#pragma once

// Ship animation, movement and clamping, the end of its explosion and the game-over wait.
void UpdatePlayer();
// Firing, flight and end of the shot.
void UpdateShot();
