// Enemy spawning, the four movement patterns, their re-entry at the top and the pattern draw.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>

#include "app/frame.h"
#include "game/enemies.h"
#include "game/game_state.h"
#include "game/random.h"
#include "tests/support/frame_driver.h"

namespace {
using Mover = void (*)(Actor&);

// Each test spawns an Actor of its own with SpawnEnemy and steps it by calling a mover directly,
// one call per frame. The clock `now` and the random generator are program-wide and several tests
// write them, so the reset before each test keeps one test's clock or seed from reaching the next.
class EnemiesTest : public ::testing::Test {
protected:
    void SetUp() override { frames::ResetGameState(); }
};

struct SpawnCase {
    int pattern;
    double x;
    double vx;
    int life;
    int points;
};

TEST_F(EnemiesTest, SpawnPlacesEachPatternAtItsStart)
{
    // vx 7.0 is left over from an earlier enemy: patterns 1 and 4 neither write nor read it.
    const SpawnCase cases[] = {
        {PATTERN_STRAIGHT, 366.0, 7.0, 1, 100},
        {PATTERN_VEER_RIGHT, 200.0, 1.0, 2, 200},
        {PATTERN_VEER_LEFT, 532.0, 1.0, 2, 200},
        {PATTERN_WAVE, 366.0, 7.0, 1, 300},
    };
    for (const SpawnCase& c : cases) {
        SCOPED_TRACE(c.pattern);
        // The slot starts with stale values on purpose: y 300, frame 4 and vx 7.0 differ from what
        // a spawn writes, so y 0 and frame 0 below prove that SpawnEnemy overwrites a reused slot.
        Actor enemy{};
        enemy.vx = 7.0;
        enemy.y = 300.0;
        enemy.frame = 4;
        // SpawnEnemy must take this clock as lastFrameTime, so that the first animation frame
        // lasts its full interval from the spawn.
        now = 4321;
        SpawnEnemy(enemy, c.pattern);
        EXPECT_DOUBLE_EQ(enemy.x, c.x);
        EXPECT_DOUBLE_EQ(enemy.y, 0.0);
        EXPECT_DOUBLE_EQ(enemy.vx, c.vx);
        EXPECT_DOUBLE_EQ(enemy.vy, 1.0);
        EXPECT_EQ(enemy.life, c.life);
        EXPECT_EQ(enemy.points, c.points);
        EXPECT_EQ(enemy.pattern, c.pattern);
        EXPECT_EQ(enemy.width, 48);
        EXPECT_EQ(enemy.height, 48);
        EXPECT_EQ(enemy.srcRect.left, 0);
        EXPECT_EQ(enemy.srcRect.top, 128);
        // The hit box is smaller than the 48 pixel sprite: 8 pixels in from the left and, with the
        // bottom at 40, 8 up from the lower edge.
        EXPECT_EQ(enemy.hitRect.left, 8);
        EXPECT_EQ(enemy.hitRect.bottom, 40);
        EXPECT_EQ(enemy.frameCount, 6);
        EXPECT_EQ(enemy.frame, 0);
        EXPECT_EQ(enemy.frameInterval, 100u);
        EXPECT_EQ(enemy.lastFrameTime, 4321u);
    }
}

TEST_F(EnemiesTest, SpawnWithAnUnknownPatternWritesOnlyTheCommonFields)
{
    // The other fields start at zero, so life 0 afterwards means that the spawn set none. The
    // movers treat life 0 as a free slot, so such an enemy would stay where it is.
    Actor enemy{};
    enemy.x = 123.0;
    enemy.y = 45.0;
    SpawnEnemy(enemy, 5);
    EXPECT_EQ(enemy.pattern, 5);
    EXPECT_EQ(enemy.width, 48);
    EXPECT_EQ(enemy.life, 0);
    EXPECT_DOUBLE_EQ(enemy.x, 123.0);
    EXPECT_DOUBLE_EQ(enemy.y, 45.0);
}

// Expected x just before the turn, in the step that turns, and at the last y before a re-spawn.
// The steps reaching y 160 to 431 each shift x by one, 272 in all, so 200 ends at 472 and 532 at
// 260.
struct VeerCase {
    const char* name;
    int pattern;
    Mover mover;
    double xAt159;
    double xAt160;
    double xAt431;
};

TEST_F(EnemiesTest, VeeringEnemiesTurnInTheFrameTheyReach160)
{
    // Both patterns spawn with vx 1.0, so the sign of the sideways move comes from the mover and
    // not from the speed.
    const VeerCase cases[] = {
        {"right", PATTERN_VEER_RIGHT, MoveEnemyVeerRight, 200.0, 201.0, 472.0},
        {"left", PATTERN_VEER_LEFT, MoveEnemyVeerLeft, 532.0, 531.0, 260.0},
    };
    for (const VeerCase& c : cases) {
        SCOPED_TRACE(c.name);
        Actor enemy{};
        SpawnEnemy(enemy, c.pattern);
        for (int step = 0; step < 159; ++step) {
            c.mover(enemy);
        }
        EXPECT_DOUBLE_EQ(enemy.y, 159.0);
        EXPECT_DOUBLE_EQ(enemy.x, c.xAt159);
        // The turn is judged on the y already advanced: this step goes from 159 to 160 and shifts
        // x in the same call.
        c.mover(enemy);
        EXPECT_DOUBLE_EQ(enemy.y, 160.0);
        EXPECT_DOUBLE_EQ(enemy.x, c.xAt160);
        for (int step = 160; step < 431; ++step) {
            c.mover(enemy);
        }
        EXPECT_DOUBLE_EQ(enemy.y, 431.0);
        EXPECT_DOUBLE_EQ(enemy.x, c.xAt431);
    }
}

// The veering patterns start with two lives and are cut to one here, which shows that a re-spawn
// refills life. The others have a single life and cannot be lowered, since at 0 the mover would do
// nothing.
struct RespawnCase {
    const char* name;
    int pattern;
    Mover mover;
    int lifeLeft;
    int fullLife;
    double startX;
};

TEST_F(EnemiesTest, ReachingTheBottomReSpawnsAtTheTopWithFullLife)
{
    const RespawnCase cases[] = {
        {"straight", PATTERN_STRAIGHT, MoveEnemyStraight, 1, 1, 366.0},
        {"damaged veer right", PATTERN_VEER_RIGHT, MoveEnemyVeerRight, 1, 2, 200.0},
        {"damaged veer left", PATTERN_VEER_LEFT, MoveEnemyVeerLeft, 1, 2, 532.0},
        {"wave", PATTERN_WAVE, MoveEnemyWave, 1, 1, 366.0},
    };
    for (const RespawnCase& c : cases) {
        SCOPED_TRACE(c.name);
        Actor enemy{};
        SpawnEnemy(enemy, c.pattern);
        enemy.life = c.lifeLeft;
        // With vy 1, 431 steps leave the bottom edge at 431 + 48 = 479, one short of the limit.
        for (int step = 0; step < 431; ++step) {
            c.mover(enemy);
        }
        // An assertion that stops the test, because the next call is the re-spawning one only from
        // exactly this y.
        ASSERT_DOUBLE_EQ(enemy.y, 431.0);
        // Only 50 ms have passed, less than the 100 ms interval, so frame 0 and lastFrameTime 50
        // below can come only from the re-spawn.
        now = 50;
        enemy.lastFrameTime = 0;
        enemy.frame = 3;
        // The step that would take the bottom edge to 480 re-spawns instead, and skips animating.
        c.mover(enemy);
        EXPECT_DOUBLE_EQ(enemy.y, 0.0);
        EXPECT_DOUBLE_EQ(enemy.x, c.startX);
        EXPECT_EQ(enemy.life, c.fullLife);
        EXPECT_EQ(enemy.pattern, c.pattern);
        EXPECT_EQ(enemy.frame, 0);
        EXPECT_EQ(enemy.lastFrameTime, 50u);
    }
}

TEST_F(EnemiesTest, WaveSwingsRightAboutTheCentre)
{
    Actor enemy{};
    SpawnEnemy(enemy, PATTERN_WAVE);
    // The mover takes x from the y before the step: y 0 gives sin 0, so x stays at the centre 366
    // while y becomes 1.
    MoveEnemyWave(enemy);
    EXPECT_DOUBLE_EQ(enemy.x, 366.0);
    EXPECT_DOUBLE_EQ(enemy.y, 1.0);
    for (int step = 1; step < 91; ++step) {
        MoveEnemyWave(enemy);
    }
    // Reaching y 91 takes the swing of y 90: a quarter turn, the right extreme.
    EXPECT_DOUBLE_EQ(enemy.y, 91.0);
    EXPECT_NEAR(enemy.x, 516.0, 1e-6);
    for (int step = 91; step < 271; ++step) {
        MoveEnemyWave(enemy);
    }
    // Three quarters of a turn, from y 270, is the left extreme: 366 - 150 = 216. The next check
    // spells out the formula, with y as degrees turned into radians.
    EXPECT_NEAR(enemy.x, 216.0, 1e-6);
    EXPECT_DOUBLE_EQ(enemy.x, std::sin(270.0 * 0.017453292516666667) * 150.0 + 366.0);
}

TEST_F(EnemiesTest, AnimationCyclesSixFramesOf100Ms)
{
    Actor enemy{};
    now = 1000;
    SpawnEnemy(enemy, PATTERN_STRAIGHT);
    // Clock and expected frame, in order, since each step builds on the last. A frame changes at
    // exactly 100 ms, not at 99. The 500 ms gap from 1199 to 1700 still advances by one frame: a
    // call never skips frames to catch up.
    const std::array<std::pair<DWORD, int>, 5> steps = {{
        {1099, 0},
        {1100, 1},
        {1199, 1},
        {1700, 2},
        {1800, 3},
    }};
    for (const auto& [clock, frame] : steps) {
        now = clock;
        MoveEnemyStraight(enemy);
        EXPECT_EQ(enemy.frame, frame) << "at " << clock;
    }
    // Set to the last of the six frames, so the next due change must wrap to 0 instead of reaching
    // 6.
    enemy.frame = 5;
    now = 1900;
    MoveEnemyStraight(enemy);
    EXPECT_EQ(enemy.frame, 0);
}

TEST_F(EnemiesTest, MoversLeaveAFreeSlotAlone)
{
    const Mover movers[] = {MoveEnemyStraight, MoveEnemyVeerRight, MoveEnemyVeerLeft,
                            MoveEnemyWave};
    for (Mover mover : movers) {
        Actor enemy{};
        SpawnEnemy(enemy, PATTERN_VEER_RIGHT);
        // Past the turning height of 160, so a veer mover that ignored life 0 would change x as
        // well as y.
        enemy.y = 200.0;
        enemy.life = 0;
        now = 5000;
        mover(enemy);
        EXPECT_DOUBLE_EQ(enemy.y, 200.0);
        EXPECT_DOUBLE_EQ(enemy.x, 200.0);
        EXPECT_EQ(enemy.frame, 0);
    }
}

// The seed whose first draw is r: the state after one step must hold r in bits 16 to 30.
unsigned int SeedForDraw(int r)
{
    // The generator steps as state = state * MULTIPLIER + INCREMENT modulo 2^32. From seed 1 that
    // gives 2745024, whose bits 16 to 30 hold 41, the first draw expected further down.
    constexpr std::uint32_t MULTIPLIER = 214013;
    constexpr std::uint32_t INCREMENT = 2531011;
    std::uint32_t inverse = MULTIPLIER;  // Newton's iteration for the inverse modulo 2^32
    // An odd number is its own inverse modulo 8, so the start has 3 correct bits and each round
    // doubles them: 6, 12, 24, then all 32. The fifth round changes nothing.
    for (int i = 0; i < 5; ++i) {
        inverse *= 2u - MULTIPLIER * inverse;
    }
    std::uint32_t state = static_cast<std::uint32_t>(r) << 16;
    // Undoes one step: subtract the increment, then multiply by the inverse. Unsigned arithmetic
    // wraps, which is the modulo 2^32 needed here.
    return (state - INCREMENT) * inverse;
}

TEST_F(EnemiesTest, RandomRangeSplitsTheDrawsIntoFourBandsOf8192)
{
    // 0..8191 give 1, 8192..16383 give 2, 16384..24575 give 3, 24576..32767 give 4.
    for (int r = 0; r <= RANDOM_MAX; ++r) {
        SeedRandom(SeedForDraw(r));
        // Asserts rather than expects, so a wrong band edge stops at its first draw instead of
        // reporting thousands.
        ASSERT_EQ(RandomRange(1, 4), r / 8192 + 1) << "draw " << r;
    }
}

TEST_F(EnemiesTest, GeneratorRepeatsItsSequenceForASeed)
{
    SeedRandom(1);
    const int firstDraws[] = {41, 18467, 6334, 26500, 19169};
    for (int expected : firstDraws) {
        EXPECT_EQ(NextRandom(), expected);
    }
    SeedRandom(0xFFFFFFFFu);
    // Two draws are compared, so the state carried on after the first one must repeat too.
    int a = NextRandom();
    int b = NextRandom();
    SeedRandom(0xFFFFFFFFu);
    EXPECT_EQ(NextRandom(), a);
    EXPECT_EQ(NextRandom(), b);
}

// A run that starts afresh draws what a new program draws, whatever the run before drew.
TEST_F(EnemiesTest, GeneratorStartsAsThoughSeededWithOneAfterAReset)
{
    // Moves the generator well away from its starting state, so the reset has something to undo.
    SeedRandom(777);
    NextRandom();
    frames::ResetGameState();
    for (int expected : {41, 18467, 6334}) {
        EXPECT_EQ(NextRandom(), expected);
    }
}
}  // namespace
