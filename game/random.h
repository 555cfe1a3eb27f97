// The game's own pseudo-random generator, so that a seed always gives the same enemies.
#pragma once

constexpr int RANDOM_MAX = 32767;
// The generator starts as though seeded with this.
constexpr unsigned int PROGRAM_START_SEED = 1;

// StartTitle with the clock, StartPlay with the calendar.
void SeedRandom(unsigned int seed);
// RandomRange: the next draw, 0 to RANDOM_MAX inclusive.
int NextRandom();

// The tests call it to start a whole-program run afresh; nothing in the game does. Defined here,
// so that only a test's binary holds it. The generator as at program start.
inline void ResetRandomState()
{
    SeedRandom(PROGRAM_START_SEED);
}
