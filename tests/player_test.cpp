// The ship's movement, clamping, animation, explosion and game-over wait, and the shot's flight.
#include <gtest/gtest.h>

#include "app/frame.h"
#include "game/game_state.h"
#include "game/player.h"
#include "tests/support/frame_driver.h"

namespace {
// Calls UpdatePlayer and UpdateShot directly on the shared globals and checks what each step
// leaves in player, shot and scene. Each test starts from a reset state, sets up a ship or shot,
// writes the keys array and the clock in now by hand, then runs one update per simulated frame. No
// real time passes, so each timing limit is tested one millisecond before it and exactly on it.
// The helpers leave the frame, direction and last frame time alone, so they count on the reset
// having run first.
void SetPlayingShip(double x)
{
    player.x = x;
    player.y = 448.0;
    player.vx = 1.0;
    player.width = 32;
    player.height = 32;
    player.frameCount = 2;
    player.frameInterval = 200;
    player.life = LIFE_PLAYING;
}

void SetExplodingShip(double x)
{
    // Must come first, because the lines below override its size, animation and life. Position and
    // speed are kept, so an exploding ship can still be steered.
    SetPlayingShip(x);
    player.width = 16;
    player.height = 16;
    player.frameCount = 3;
    player.frameInterval = 500;
    player.life = LIFE_EXPLODING;
}

void HoldKeys(bool left, bool right, bool space = false)
{
    // All three keys are written on every call, so a key left out or passed as false is released.
    keys[VK_LEFT] = left ? 1 : 0;
    keys[VK_RIGHT] = right ? 1 : 0;
    keys[VK_SPACE] = space ? 1 : 0;
}

void SetReadyShot()
{
    // Position is left unset, since firing overwrites it; tests that need one set it themselves.
    // Life 0 means the shot can be fired, above 0 that it is flying.
    shot.width = 16;
    shot.height = 16;
    shot.vy = 2.0;
    shot.life = 0;
}

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frames::ResetGameState();
        // The game-over tests need to see the scene change from play to the title.
        scene = SCENE_PLAY;
    }
};

struct MoveCase {
    const char* name;
    bool exploding;
    double startX;
    bool left;
    bool right;
    double expectedX;
    int expectedDirection;
};

TEST_F(PlayerTest, MovesAndClampsToThePlayField)
{
    // The right limit depends on width: 630 - 32 = 598 for the playing ship, 630 - 16 = 614 for
    // the exploding one. The left limit is 150. A clamped ship keeps the direction of the held
    // key, as when 150 goes to 149 and back to 150.
    const MoveCase cases[] = {
        {"left", false, 300.0, true, false, 299.0, DIRECTION_LEFT},
        {"right", false, 300.0, false, true, 301.0, DIRECTION_RIGHT},
        {"both keys stand still", false, 300.0, true, true, 300.0, DIRECTION_STILL},
        {"no key", false, 300.0, false, false, 300.0, DIRECTION_STILL},
        {"left from 150 is clamped back", false, 150.0, true, false, 150.0, DIRECTION_LEFT},
        {"left from 150.5 is clamped to 150", false, 150.5, true, false, 150.0, DIRECTION_LEFT},
        {"right from 597 reaches 598", false, 597.0, false, true, 598.0, DIRECTION_RIGHT},
        {"right from 598 is clamped back", false, 598.0, false, true, 598.0, DIRECTION_RIGHT},
        {"exploding reaches 614", true, 613.0, false, true, 614.0, DIRECTION_RIGHT},
        {"exploding stops at 614", true, 614.0, false, true, 614.0, DIRECTION_RIGHT},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one SetUp, so each must clear what the one before it left.
        frames::ResetGameState();
        if (c.exploding) {
            SetExplodingShip(c.startX);
        } else {
            SetPlayingShip(c.startX);
        }
        // A preset value shows that UpdatePlayer writes the direction itself, even when the ship
        // stands still.
        player.direction = 7;
        HoldKeys(c.left, c.right);
        UpdatePlayer();
        EXPECT_DOUBLE_EQ(player.x, c.expectedX);
        EXPECT_EQ(player.direction, c.expectedDirection);
        EXPECT_DOUBLE_EQ(player.y, 448.0);
    }
}

TEST_F(PlayerTest, FrameAdvancesAtItsIntervalFromThatFramesClock)
{
    SetPlayingShip(300.0);
    player.lastFrameTime = 1000;
    now = 1199;
    UpdatePlayer();
    EXPECT_EQ(player.frame, 0);
    // A late frame is not caught up: the next interval counts from 1250.
    now = 1250;
    UpdatePlayer();
    EXPECT_EQ(player.frame, 1);
    EXPECT_EQ(player.lastFrameTime, 1250u);
    now = 1449;
    UpdatePlayer();
    EXPECT_EQ(player.frame, 1);
    // 1450 - 1250 is exactly the interval of 200, so the frame advances; with two frames, 1 wraps
    // to 0.
    now = 1450;
    UpdatePlayer();
    EXPECT_EQ(player.frame, 0);
}

TEST_F(PlayerTest, FrameAdvancesAcrossTheClocksWrap)
{
    SetPlayingShip(300.0);
    player.lastFrameTime = 0xFFFFFF00u;
    now = 0xFFFFFF00u + 199u;
    UpdatePlayer();
    EXPECT_EQ(player.frame, 0);
    now = 0xFFFFFF00u + 200u;  // wrapped to 8
    UpdatePlayer();
    EXPECT_EQ(player.frame, 1);
}

TEST_F(PlayerTest, ExplosionEndsInGameOverAndTheWaitReturnsToTheTitle)
{
    SetExplodingShip(300.0);
    player.lastFrameTime = 10000;
    for (DWORD step = 1; step <= 2; ++step) {
        now = 10000 + step * 500;
        UpdatePlayer();
        EXPECT_EQ(player.frame, static_cast<int>(step));
        EXPECT_EQ(player.life, LIFE_EXPLODING);
    }
    now = 11499;
    UpdatePlayer();
    EXPECT_EQ(player.life, LIFE_EXPLODING);
    // The third interval takes the frame to 3, the frame count. Here that ends the explosion
    // instead of wrapping to 0, and the stored time 11500 becomes the start of the 5000 ms wait.
    now = 11500;
    UpdatePlayer();
    EXPECT_EQ(player.life, LIFE_GAME_OVER);
    EXPECT_EQ(player.frame, 3);
    EXPECT_EQ(player.lastFrameTime, 11500u);
    EXPECT_EQ(scene, SCENE_PLAY);

    // Game over: the ship no longer moves or animates.
    HoldKeys(false, true);
    now = 16499;
    UpdatePlayer();
    EXPECT_EQ(scene, SCENE_PLAY);
    EXPECT_DOUBLE_EQ(player.x, 300.0);
    EXPECT_EQ(player.frame, 3);
    now = 16500;
    UpdatePlayer();
    EXPECT_EQ(scene, SCENE_TITLE_INIT);
    EXPECT_DOUBLE_EQ(player.x, 300.0);
}

TEST_F(PlayerTest, GameOverWaitCountsAcrossTheClocksWrap)
{
    player.life = LIFE_GAME_OVER;
    player.lastFrameTime = 0xFFFFF000u;
    now = 0xFFFFF000u + 4999u;
    UpdatePlayer();
    EXPECT_EQ(scene, SCENE_PLAY);
    // The sum wraps to 904, below the stored time, so only an unsigned difference still gives
    // 5000.
    now = 0xFFFFF000u + 5000u;
    UpdatePlayer();
    EXPECT_EQ(scene, SCENE_TITLE_INIT);
}

struct FireCase {
    const char* name;
    bool exploding;
    double shipX;
    double expectedShotX;
};

TEST_F(PlayerTest, ShotFiresCentredAboveTheShipAndMovesAtOnce)
{
    // The offset is half the difference in width: (32 - 16) / 2 = 8, or (16 - 16) / 2 = 0. The
    // fraction in the ship's x is kept.
    const FireCase cases[] = {
        {"playing ship: offset 8", false, 300.75, 308.75},
        {"exploding ship: offset 0", true, 300.75, 300.75},
    };
    for (const FireCase& c : cases) {
        SCOPED_TRACE(c.name);
        frames::ResetGameState();
        if (c.exploding) {
            SetExplodingShip(c.shipX);
        } else {
            SetPlayingShip(c.shipX);
        }
        SetReadyShot();
        HoldKeys(false, false, true);
        UpdateShot();
        EXPECT_EQ(shot.life, 1);
        EXPECT_DOUBLE_EQ(shot.x, c.expectedShotX);
        // Fired at 448 - 16 = 432, then moved up by 2 in the same update.
        EXPECT_DOUBLE_EQ(shot.y, 430.0);
    }
}

TEST_F(PlayerTest, ShotInFlightIsNotFiredAgain)
{
    SetPlayingShip(300.0);
    SetReadyShot();
    shot.life = 1;
    shot.x = 200.0;
    shot.y = 100.0;
    HoldKeys(false, false, true);
    UpdateShot();
    // A second firing would have put x at 308.
    EXPECT_DOUBLE_EQ(shot.x, 200.0);
    EXPECT_DOUBLE_EQ(shot.y, 98.0);
}

TEST_F(PlayerTest, ReadyShotStaysWhereItsLastFlightEnded)
{
    SetPlayingShip(300.0);
    SetReadyShot();
    shot.x = 250.0;
    shot.y = 200.0;
    HoldKeys(false, false, false);
    UpdateShot();
    EXPECT_EQ(shot.life, 0);
    EXPECT_DOUBLE_EQ(shot.y, 200.0);
}

TEST_F(PlayerTest, ShotStaysInFlightFor216FramesDownToTheTopRow)
{
    SetPlayingShip(300.0);
    SetReadyShot();
    HoldKeys(false, false, true);
    UpdateShot();
    HoldKeys(false, false, false);
    int framesInFlight = 0;
    double lastDrawnY = -1.0;
    while (shot.life > 0) {
        ++framesInFlight;
        lastDrawnY = shot.y;
        UpdateShot();
    }
    // From 430 down to 0 in steps of 2 is 215 moves, so 216 positions. Row 0 still counts as
    // flight; only a negative y ends it.
    EXPECT_EQ(framesInFlight, 216);
    EXPECT_DOUBLE_EQ(lastDrawnY, 0.0);
    EXPECT_DOUBLE_EQ(shot.y, -2.0);
}

TEST_F(PlayerTest, HeldSpaceFiresAgainTheFrameAfterTheShotEnds)
{
    SetPlayingShip(300.0);
    SetReadyShot();
    shot.life = 1;
    shot.y = 1.0;
    HoldKeys(false, false, true);
    // Moves y from 1 to -1 and ends the shot; the held key does not fire again until the next
    // update.
    UpdateShot();
    EXPECT_EQ(shot.life, 0);
    UpdateShot();
    EXPECT_EQ(shot.life, 1);
    EXPECT_DOUBLE_EQ(shot.y, 430.0);
}
}  // namespace
