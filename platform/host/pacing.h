// The frame pacing rule every host and the Windows flip layer share: one picture per 1/60 s
// slot, on a clock the caller reads and gives in its own ticks. Standard C++ only, so that the
// Windows build compiles it against the system's headers.
#pragma once

#include <cstdint>

namespace pacing {
constexpr std::int64_t FRAMES_PER_SECOND = 60;

// The slots of one run: deadlines are counted from the run's start, so rounding never adds up
// to a drift. Zero-initialised it has no run yet.
struct Slots {
    std::int64_t ticksPerSecond = 0;
    std::int64_t runStart = 0;
    std::int64_t slotsInRun = 0;
    bool running = false;
    // The last flip answered "busy" and the same picture is tried again.
    bool retrying = false;
};

// Every host's flip, once per picture shown, with the clock now: the clock reading to wait
// until before the next picture (at or before `now` when none is due). Relies on
// ticksPerSecond > 0 and a clock that never goes back.
std::int64_t NextDeadline(Slots& slots, std::int64_t now);

// The Windows flip layer, after a flip that answered busy: the game tries the same picture
// again at once, and that try takes no slot of its own.
void FlipWasBusy(Slots& slots);
}  // namespace pacing
