// The ship and its one shot.
#pragma once

// RunPlay, once a frame after the background is drawn: ship animation, movement and clamping,
// the end of its explosion and the game-over wait, which hands over to the title.
void UpdatePlayer();
// RunPlay, just after UpdatePlayer: firing, flight and end of the shot.
void UpdateShot();
