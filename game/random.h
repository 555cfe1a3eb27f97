// The game's own pseudo-random generator, so that a seed always gives the same enemies.
#pragma once

constexpr int RANDOM_MAX = 32767;

void SeedRandom(unsigned int seed);
// The next draw, 0 to RANDOM_MAX inclusive.
int NextRandom();
