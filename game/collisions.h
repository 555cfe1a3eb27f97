// Collisions of the enemies with the ship and the shot, and scoring.
#pragma once

#include "platform/win32.h"

// RunPlay, once a frame after the enemies moved and the spawn timer ran: an enemy on the playing
// ship explodes it, the shot in flight takes a hit point from the first enemy it touches.
void CheckCollisions();
// CheckCollisions, for each live enemy against the ship's and the shot's box. Edges count: boxes
// that only touch overlap.
bool RectsOverlap(const RECT& a, const RECT& b);
