// The pacing rule every host shares, on a fake clock: one picture per slot on time, the grid kept
// through a small delay, a new run after a stall (never a burst of frames to catch up), and a
// retried flip taking no slot.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/host/pacing.h"

namespace {

// A tick per microsecond, so that a slot is not a whole number of ticks and rounding shows.
constexpr std::int64_t TICKS_PER_SECOND = 1'000'000;
constexpr std::int64_t START = 5'000'000;
constexpr std::int64_t HOUR = 3600 * TICKS_PER_SECOND;

// The deadline of slot n of a run that started at `start`.
std::int64_t Slot(std::int64_t start, std::int64_t n)
{
    return start + n * TICKS_PER_SECOND / pacing::FRAMES_PER_SECOND;
}

// A host that shows each picture at `now` and then waits until the deadline it is given; returns
// the time the wait ends.
std::int64_t Flip(pacing::Slots& slots, std::int64_t now)
{
    const std::int64_t deadline = pacing::NextDeadline(slots, now);
    return deadline > now ? deadline : now;
}

pacing::Slots Started()
{
    pacing::Slots slots = {TICKS_PER_SECOND};
    EXPECT_EQ(pacing::NextDeadline(slots, START), START) << "the first picture waits for nothing";
    return slots;
}

TEST(FramePacing, OnTimePicturesWaitForTheirSlotsWithoutDrift)
{
    pacing::Slots slots = Started();
    std::int64_t now = START;
    for (int n = 1; n <= 600; ++n) {
        now = Flip(slots, now);
        ASSERT_EQ(now, Slot(START, n)) << "picture " << n;
    }
    // Ten seconds of slots end exactly ten seconds on.
    EXPECT_EQ(now, START + 10 * TICKS_PER_SECOND);
}

TEST(FramePacing, APictureUpToOneSlotLateKeepsTheGrid)
{
    pacing::Slots slots = Started();
    const std::int64_t late = Slot(START, 2) - 1;
    // Slot 1 was missed by most of a slot: no wait, and the next picture is back on the grid.
    EXPECT_LE(pacing::NextDeadline(slots, late), late);
    EXPECT_EQ(pacing::NextDeadline(slots, late + 1), Slot(START, 2));
    EXPECT_EQ(pacing::NextDeadline(slots, Slot(START, 2)), Slot(START, 3));
}

// After a stall of a few slots, ten, or an hour's pause, the game goes on at its pace from now:
// only the first picture after it is shown without a wait, so the game never fast-forwards.
TEST(FramePacing, AfterAStallANewRunStartsAndNothingIsCaughtUp)
{
    for (const std::int64_t stall : {Slot(0, 3), Slot(0, 10), HOUR}) {
        SCOPED_TRACE(stall);
        pacing::Slots slots = Started();
        std::int64_t now = Flip(slots, START);
        now += stall;
        const std::int64_t resumed = now;
        EXPECT_EQ(pacing::NextDeadline(slots, now), now);
        for (int n = 1; n <= 5; ++n) {
            now = Flip(slots, now);
            ASSERT_EQ(now, Slot(resumed, n)) << "picture " << n << " after the stall";
        }
    }
}

// The Windows flip answers "busy" and the game tries the same picture again at once: the retry
// waits for nothing, and the picture after it has the next slot, not the one after.
TEST(FramePacing, ARetryAfterBusyTakesNoSlot)
{
    pacing::Slots slots = Started();
    EXPECT_EQ(Flip(slots, START), Slot(START, 1));
    pacing::FlipWasBusy(slots);
    const std::int64_t retry = Slot(START, 1) + 100;
    EXPECT_EQ(pacing::NextDeadline(slots, retry), retry);
    pacing::FlipWasBusy(slots);
    EXPECT_EQ(pacing::NextDeadline(slots, retry + 100), retry + 100);
    EXPECT_EQ(pacing::NextDeadline(slots, retry + 200), Slot(START, 2));
    EXPECT_EQ(pacing::NextDeadline(slots, Slot(START, 2)), Slot(START, 3));
}

}  // namespace
