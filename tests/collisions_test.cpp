// Collisions of enemies with the ship and the shot: touching boxes, slot order, and scoring.
#include <gtest/gtest.h>

#include "app/frame.h"
#include "game/collisions.h"
#include "game/enemies.h"
#include "game/game_state.h"
#include "tests/support/frame_driver.h"

namespace {
// Checks collisions by laying out ship, enemies and shot in the game's global state, calling
// CheckCollisions and reading the same globals back. The fixture's SetUp gives each test a playing
// ship, a spent shot and a fixed clock; PlaceEnemy and FireShotTo then add what the scene needs. A
// hit changes the state that later calls see, so the tests that loop over scenes run SetUp again
// for each row. RectsOverlap is also tested on its own, with plain rectangles.
constexpr double SHIP_X = 300.0;

class CollisionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frames::ResetGameState();
        player.x = SHIP_X;
        player.y = 448.0;
        // The sprite values here differ from the ones a hit sets (left 0, top 256, 16 by 16, 3
        // frames, frame 0, interval 500), so a field the hit fails to write shows up.
        player.srcRect = RECT{64, 0, 96, 32};
        // Relative to the ship's position and narrower than the sprite: with x 300 the box runs
        // from column 308 to 324, and with y 448 from row 448 to 480.
        player.hitRect = RECT{8, 0, 24, 32};
        player.width = 32;
        player.height = 32;
        player.frameCount = 2;
        player.frame = 1;
        player.frameInterval = 200;
        player.life = LIFE_PLAYING;
        shot.width = 16;
        shot.height = 16;
        shot.x = 0.0;
        shot.y = 0.0;
        shot.life = 0;
        now = 7000;
    }

    // An enemy of the pattern in the slot, at (x, y).
    static Actor& PlaceEnemy(int slot, int pattern, double x, double y)
    {
        // Spawning comes first so that the position written below is the one that stands. The slot
        // is used as an index unchecked, so it must lie within the enemies array.
        SpawnEnemy(enemies[slot], pattern);
        enemies[slot].x = x;
        enemies[slot].y = y;
        return enemies[slot];
    }

    // Sets only position and life; the 16 by 16 size comes from SetUp. Call it again after a hit,
    // since a hit sets the shot's life to 0.
    static void FireShotTo(double x, double y)
    {
        shot.x = x;
        shot.y = y;
        shot.life = 1;
    }
};

struct OverlapCase {
    const char* name;
    RECT a;
    RECT b;
    bool overlap;
};

TEST_F(CollisionsTest, RectsOverlapCountsSharedEdges)
{
    // Right and bottom count as part of the box, unlike the usual Win32 reading of a RECT: 10
    // against 10 touches, 10 against 11 does not. The two rows with b first repeat the "apart"
    // rows with the rectangles swapped, so both directions of each comparison are covered.
    const OverlapCase cases[] = {
        {"right edge on left edge", {0, 0, 10, 10}, {10, 0, 20, 10}, true},
        {"one column apart", {0, 0, 10, 10}, {11, 0, 20, 10}, false},
        {"bottom edge on top edge", {0, 0, 10, 10}, {0, 10, 10, 20}, true},
        {"one row apart", {0, 0, 10, 10}, {0, 11, 10, 20}, false},
        {"left of b's left edge is apart", {11, 0, 20, 10}, {0, 0, 10, 10}, false},
        {"above b is apart", {0, 11, 10, 20}, {0, 0, 10, 10}, false},
        {"contained", {0, 0, 100, 100}, {40, 40, 50, 50}, true},
        {"negative coordinates", {-20, -20, -10, -10}, {-10, -10, 0, 0}, true},
    };
    for (const OverlapCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RectsOverlap(c.a, c.b), c.overlap);
    }
}

// Shared by two tests: enemyX and enemyY place the enemy in the ship test but the shot in the shot
// test.
struct TouchCase {
    const char* name;
    double enemyX;
    double enemyY;
    bool hit;
};

TEST_F(CollisionsTest, EnemyTouchingTheShipExplodesIt)
{
    // Ship box (308, 448, 324, 480); enemy box (x + 8, y + 8, x + 40, y + 40).
    const TouchCase cases[] = {
        {"enemy box's left column on the ship box's right column", 316.0, 420.0, true},
        {"one column to the right", 317.0, 420.0, false},
        {"truncated x 316.9 still touches", 316.9, 420.0, true},
        {"enemy box's bottom row on the ship box's top row", 300.0, 408.0, true},
        {"one row above", 300.0, 407.0, false},
        {"enemy box's right column on the ship box's left column", 268.0, 420.0, true},
        {"one column to the left", 267.0, 420.0, false},
    };
    // For example, x 316 puts the enemy box's left at 324, the ship box's right column, and 317
    // puts it at 325, a miss. With 316.9 the sum 324.9 is cut to 324 and still touches.
    for (const TouchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed for each row: after a hit the ship is exploding, and CheckCollisions would then
        // test nothing.
        SetUp();
        PlaceEnemy(2, PATTERN_STRAIGHT, c.enemyX, c.enemyY);
        CheckCollisions();
        if (c.hit) {
            EXPECT_EQ(player.life, LIFE_EXPLODING);
            EXPECT_EQ(player.srcRect.left, 0);
            EXPECT_EQ(player.srcRect.top, 256);
            EXPECT_EQ(player.width, 16);
            EXPECT_EQ(player.height, 16);
            EXPECT_EQ(player.frameCount, 3);
            EXPECT_EQ(player.frame, 0);
            EXPECT_EQ(player.frameInterval, 500u);
            EXPECT_EQ(player.lastFrameTime, 7000u);
            // The explosion replaces the picture and the animation but leaves the hit box and the
            // position as they were.
            EXPECT_EQ(player.hitRect.left, 8);
            EXPECT_DOUBLE_EQ(player.x, SHIP_X);
        } else {
            EXPECT_EQ(player.life, LIFE_PLAYING);
            EXPECT_EQ(player.width, 32);
        }
        // Ramming the ship costs the enemy no hit point.
        EXPECT_EQ(enemies[2].life, 1);
    }
}

TEST_F(CollisionsTest, ShotTouchingAnEnemyTakesAHitPoint)
{
    // Enemy at (200, 100): box (208, 108, 240, 140). Shot box (x, y, x + 16, y + 16).
    const TouchCase cases[] = {
        {"shot box's top row on the enemy box's bottom row", 210.0, 140.0, true},
        {"one row below", 210.0, 141.0, false},
        {"shot box's bottom row on the enemy box's top row", 210.0, 92.0, true},
        {"one row above", 210.0, 91.0, false},
        {"shot box's right column on the enemy box's left column", 192.0, 120.0, true},
        {"one column to the left", 191.0, 120.0, false},
        {"shot box's left column on the enemy box's right column", 240.0, 120.0, true},
        {"truncated x 240.99 still touches", 240.99, 120.0, true},
    };
    for (const TouchCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        PlaceEnemy(0, PATTERN_STRAIGHT, 200.0, 100.0);
        FireShotTo(c.enemyX, c.enemyY);
        CheckCollisions();
        // A straight flyer has one hit point and is worth 100, so a single touch empties the slot,
        // uses up the shot and scores.
        EXPECT_EQ(enemies[0].life, c.hit ? 0 : 1);
        EXPECT_EQ(shot.life, c.hit ? 0 : 1);
        EXPECT_EQ(player.points, c.hit ? 100 : 0);
    }
}

TEST_F(CollisionsTest, TwoEnemiesOnTheShipCostOneLife)
{
    PlaceEnemy(0, PATTERN_STRAIGHT, 290.0, 420.0);
    PlaceEnemy(3, PATTERN_WAVE, 300.0, 430.0);
    // Moved on from SetUp's 7000, so the stamp proves that the explosion starts at the time of the
    // hit.
    now = 7100;
    CheckCollisions();
    EXPECT_EQ(player.life, LIFE_EXPLODING);
    EXPECT_EQ(player.lastFrameTime, 7100u);
    // The next frame tests nothing at all.
    now = 7200;
    CheckCollisions();
    EXPECT_EQ(player.life, LIFE_EXPLODING);
    EXPECT_EQ(player.lastFrameTime, 7100u);
}

TEST_F(CollisionsTest, EnemyOnShipAndShotHitsTheShipAndTheShotGoesOn)
{
    PlaceEnemy(1, PATTERN_STRAIGHT, 300.0, 420.0);
    // The shot's box (310, 440, 326, 456) overlaps the enemy's (308, 428, 340, 460), which also
    // overlaps the ship's. The ship takes precedence, and that enemy is then not tested against
    // the shot.
    FireShotTo(310.0, 440.0);
    CheckCollisions();
    EXPECT_EQ(player.life, LIFE_EXPLODING);
    EXPECT_EQ(enemies[1].life, 1);
    EXPECT_EQ(shot.life, 1);
    EXPECT_EQ(player.points, 0);
}

TEST_F(CollisionsTest, AfterTheHitLaterSlotsAreStillTestedAgainstTheShot)
{
    PlaceEnemy(0, PATTERN_STRAIGHT, 300.0, 420.0);
    PlaceEnemy(1, PATTERN_STRAIGHT, 200.0, 100.0);
    FireShotTo(210.0, 130.0);
    // Slot 0 sets the ship exploding in the middle of this call, yet slot 1 is still shot for 100
    // points: the ship's state must not end the pass over the slots.
    CheckCollisions();
    EXPECT_EQ(player.life, LIFE_EXPLODING);
    EXPECT_EQ(enemies[1].life, 0);
    EXPECT_EQ(player.points, 100);
}

TEST_F(CollisionsTest, LowerSlotWinsTheShot)
{
    PlaceEnemy(1, PATTERN_WAVE, 200.0, 100.0);
    PlaceEnemy(3, PATTERN_STRAIGHT, 205.0, 105.0);
    FireShotTo(215.0, 125.0);
    CheckCollisions();
    EXPECT_EQ(enemies[1].life, 0);
    EXPECT_EQ(enemies[3].life, 1);
    EXPECT_EQ(shot.life, 0);
    // The wave enemy's 300 points, against 100 for the straight one, also show which slot took the
    // shot.
    EXPECT_EQ(player.points, 300);
}

TEST_F(CollisionsTest, TwoHitEnemyScoresOnceOnItsLastHitPoint)
{
    // This pattern starts with two hit points and pays its 200 points only when the second is
    // gone. The reference stays on slot 4, so it sees both hits.
    Actor& enemy = PlaceEnemy(4, PATTERN_VEER_LEFT, 200.0, 100.0);
    FireShotTo(215.0, 125.0);
    CheckCollisions();
    EXPECT_EQ(enemy.life, 1);
    EXPECT_EQ(player.points, 0);
    EXPECT_EQ(shot.life, 0);

    FireShotTo(215.0, 125.0);
    CheckCollisions();
    EXPECT_EQ(enemy.life, 0);
    EXPECT_EQ(player.points, 200);

    // The freed slot is no longer tested: the score does not grow again.
    FireShotTo(215.0, 125.0);
    CheckCollisions();
    EXPECT_EQ(player.points, 200);
    EXPECT_EQ(shot.life, 1);
}

TEST_F(CollisionsTest, NothingIsTestedWhileTheShipIsNotPlaying)
{
    for (int life : {LIFE_EXPLODING, LIFE_GAME_OVER}) {
        SCOPED_TRACE(life);
        SetUp();
        player.life = life;
        // Not zero, so that a score wrongly reset would be noticed as well as one that grew.
        player.points = 500;
        PlaceEnemy(0, PATTERN_STRAIGHT, 300.0, 420.0);
        PlaceEnemy(1, PATTERN_STRAIGHT, 200.0, 100.0);
        FireShotTo(210.0, 130.0);
        CheckCollisions();
        EXPECT_EQ(player.life, life);
        EXPECT_EQ(enemies[1].life, 1);
        EXPECT_EQ(shot.life, 1);
        EXPECT_EQ(player.points, 500);
    }
}
}  // namespace
