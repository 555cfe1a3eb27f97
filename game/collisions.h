// Collisions of the enemies with the ship and the shot, and scoring.
#pragma once

#include "platform/win32.h"

void CheckCollisions();
// Edges count: boxes that only touch overlap.
bool RectsOverlap(const RECT& a, const RECT& b);
