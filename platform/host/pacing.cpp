// The frame pacing rule: keep the 60-a-second grid through small delays, start afresh after a
// stall.
#include "platform/host/pacing.h"

namespace pacing {
// A picture up to one slot late keeps the run: the grid holds through scheduling jitter and the
// rate stays 60 a second. Later than that (a window drag, a disk hitch, a pause), the time lost
// is dropped and a new run starts now: the game moves by frames, so making the time up would run
// frames back to back and the player would see the game fast-forward.
std::int64_t NextDeadline(Slots& slots, std::int64_t now)
{
    if (slots.retrying) {
        slots.retrying = false;
        return now;
    }
    ++slots.slotsInRun;
    const std::int64_t deadline =
        slots.runStart + slots.slotsInRun * slots.ticksPerSecond / FRAMES_PER_SECOND;
    const std::int64_t oneSlot = slots.ticksPerSecond / FRAMES_PER_SECOND;
    if (!slots.running || now - deadline > oneSlot) {
        slots.runStart = now;
        slots.slotsInRun = 0;
        slots.running = true;
        return now;
    }
    return deadline;
}

void FlipWasBusy(Slots& slots)
{
    slots.retrying = true;
}
}  // namespace pacing
