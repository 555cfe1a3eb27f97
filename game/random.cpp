// A linear congruential generator that yields bits 16 to 30 of its state.
#include "game/random.h"

#include <cstdint>

namespace {
constexpr std::uint32_t MULTIPLIER = 214013;
constexpr std::uint32_t INCREMENT = 2531011;
constexpr int RESULT_SHIFT = 16;

std::uint32_t randomState = PROGRAM_START_SEED;
}  // namespace

void SeedRandom(unsigned int seed)
{
    randomState = seed;
}

int NextRandom()
{
    randomState = randomState * MULTIPLIER + INCREMENT;
    return static_cast<int>((randomState >> RESULT_SHIFT) & RANDOM_MAX);
}
