// A whole game started ten seconds before the 32-bit clock wraps: spawns, animation, the
// game-over wait and the frame-rate line keep their intervals across the wrap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

#include "app/frame.h"
#include "game/game_state.h"
#include "platform/headless/test_controls.h"
#include "tests/support/frame_driver.h"

namespace {
constexpr std::uint32_t CLOCK_START = 0xFFFFFFFFu - 10000;
// The clock's steps: 16, 17, 17 ms, sixty frames a second.
constexpr DWORD LONGEST_STEP = 17;
constexpr DWORD SPAWN_INTERVAL = 5000;
constexpr DWORD ENEMY_FRAME_INTERVAL = 100;
constexpr DWORD GAME_OVER_WAIT = 5000;
constexpr DWORD FPS_INTERVAL = 1000;
constexpr int SLOWEST_FPS = 59;
constexpr int FASTEST_FPS = 61;
constexpr int SPACE_DOWN_TURN = 2;
constexpr int RUN_TURNS = 1500;  // 25 seconds
constexpr int ENEMY_FRAMES = 6;
constexpr double SHIP_HALF_WIDTH = 16;
constexpr double ENEMY_HALF_WIDTH = 24;

DWORD Since(DWORD earlier, DWORD later)
{
    return later - earlier;
}

// A timer that must fire every `interval` ms: each new stamp comes no sooner than that after the
// last one and no later than one frame more. Counts the steps that straddle the wrap.
struct Cadence {
    const char* name;
    DWORD interval;
    int steps = 0;
    int acrossWrap = 0;

    void Step(DWORD previous, DWORD stamp)
    {
        DWORD elapsed = Since(previous, stamp);
        EXPECT_GE(elapsed, interval) << name << " from " << previous << " to " << stamp;
        EXPECT_LT(elapsed, interval + LONGEST_STEP)
            << name << " from " << previous << " to " << stamp;
        ++steps;
        acrossWrap += stamp < previous ? 1 : 0;
    }
};

struct Observed {
    std::uint8_t scene = SCENE_TITLE_INIT;
    DWORD lastSpawnTime = 0;
    DWORD lastFpsTime = 0;
    Actor enemies[MAX_ENEMIES] = {};
    int playerLife = 0;
    DWORD playerStamp = 0;
};

Observed Observe()
{
    Observed state;
    state.scene = scene;
    state.lastSpawnTime = lastSpawnTime;
    state.lastFpsTime = lastFpsTime;
    std::copy(std::begin(enemies), std::end(enemies), state.enemies);
    state.playerLife = player.life;
    state.playerStamp = player.lastFrameTime;
    return state;
}

// Chases the lowest enemy so that the ship is hit when it comes down, in the run's first seconds.
void SteerUnderLowestEnemy()
{
    const Actor* lowest = nullptr;
    for (const Actor& enemy : enemies) {
        if (enemy.life > 0 && (lowest == nullptr || enemy.y > lowest->y)) {
            lowest = &enemy;
        }
    }
    double offset =
        lowest == nullptr ? 0 : (lowest->x + ENEMY_HALF_WIDTH) - (player.x + SHIP_HALF_WIDTH);
    testing_controls::SetKeyDown(VK_LEFT, offset < -1);
    testing_controls::SetKeyDown(VK_RIGHT, offset > 1);
}

class ClockWrapGame {
public:
    void Turn(int turn)
    {
        // Turn 0 finds the state as the start left it, the clock seeded.
        if (turn == 0) {
            before = Observe();
        } else {
            Check(Observe());
        }
        if (turn == RUN_TURNS) {
            testing_controls::PostHostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
            return;
        }
        // Space for exactly one title frame: the game starts without a shot.
        testing_controls::SetKeyDown(VK_SPACE, turn == SPACE_DOWN_TURN);
        if (scene == SCENE_PLAY && player.life > 0) {
            SteerUnderLowestEnemy();
        }
        testing_controls::AdvanceClock(turn % 3 == 0 ? 16 : 17);
    }

    Cadence spawns{"spawn", SPAWN_INTERVAL};
    Cadence animation{"enemy animation", ENEMY_FRAME_INTERVAL};
    Cadence frameRate{"frame-rate line", FPS_INTERVAL};
    Cadence gameOverWait{"game-over wait", GAME_OVER_WAIT};

private:
    void Check(const Observed& after)
    {
        bool playedOn = before.scene == SCENE_PLAY && after.scene != SCENE_PLAY_INIT;
        if (playedOn && after.lastSpawnTime != before.lastSpawnTime) {
            spawns.Step(before.lastSpawnTime, after.lastSpawnTime);
        }
        if (playedOn) {
            CheckEnemies(after);
        }
        if (before.playerLife != LIFE_GAME_OVER && after.playerLife == LIFE_GAME_OVER) {
            gameOverStamp = after.playerStamp;
        }
        if (before.scene == SCENE_PLAY && after.scene == SCENE_TITLE_INIT) {
            gameOverWait.Step(gameOverStamp, now);
        }
        if (after.lastFpsTime != before.lastFpsTime) {
            frameRate.Step(before.lastFpsTime, after.lastFpsTime);
            CheckFpsText();
        }
        before = after;
    }

    // An enemy that did not re-enter at the top steps its animation on its interval.
    void CheckEnemies(const Observed& after)
    {
        for (int i = 0; i < MAX_ENEMIES; ++i) {
            const Actor& was = before.enemies[i];
            const Actor& is = after.enemies[i];
            bool sameFlight = was.life > 0 && is.life > 0 && is.y > was.y;
            if (!sameFlight) {
                continue;
            }
            if (is.lastFrameTime != was.lastFrameTime) {
                animation.Step(was.lastFrameTime, is.lastFrameTime);
                EXPECT_EQ(is.frame, (was.frame + 1) % ENEMY_FRAMES) << "enemy " << i;
            }
            EXPECT_LT(Since(is.lastFrameTime, now), ENEMY_FRAME_INTERVAL + LONGEST_STEP)
                << "enemy " << i << " stopped its animation at " << now;
        }
    }

    void CheckFpsText()
    {
        int count = 0;
        char rest[8] = {};
        bool parsed = std::sscanf(fpsText, "%d %7s", &count, rest) == 2 &&
                      std::string(rest) == "FPS" && std::string(fpsText).size() == 8;
        EXPECT_TRUE(parsed) << fpsText;
        // The first line counts from the clock's seed, before the first frame.
        if (frameRate.steps > 1) {
            EXPECT_GE(count, SLOWEST_FPS) << fpsText << " at " << now;
            EXPECT_LE(count, FASTEST_FPS) << fpsText << " at " << now;
        }
    }

    Observed before;
    DWORD gameOverStamp = 0;
};

TEST(ClockWrap, SpawnsAnimationGameOverWaitAndFrameRateLineKeepTheirIntervals)
{
    ClockWrapGame game;
    int code = frames::RunProgram([&](int turn) { game.Turn(turn); },
                                  [] { testing_controls::SetClock(CLOCK_START); }, RUN_TURNS + 10);
    EXPECT_EQ(code, 0);
    // Each timer fired before the wrap and across it: once for the one spawn timer and the one
    // frame-rate line, once for each enemy in flight for the animation. The game is over before a
    // third spawn.
    for (const Cadence* cadence : {&game.spawns, &game.frameRate}) {
        EXPECT_GE(cadence->steps, 2) << cadence->name;
        EXPECT_EQ(cadence->acrossWrap, 1) << cadence->name;
    }
    EXPECT_GE(game.animation.steps, 3);
    EXPECT_GE(game.animation.acrossWrap, 1);
    ASSERT_EQ(game.gameOverWait.steps, 1) << "the ship was not hit and the title did not return";
    EXPECT_EQ(game.gameOverWait.acrossWrap, 1)
        << "the game-over wait did not straddle the wrap; the chase needs another start";
    std::printf(
        "clock wrap: %d spawns (%d across), %d animation steps (%d across), %d frame-rate "
        "lines (%d across), game-over wait across: %d\n",
        game.spawns.steps, game.spawns.acrossWrap, game.animation.steps, game.animation.acrossWrap,
        game.frameRate.steps, game.frameRate.acrossWrap, game.gameOverWait.acrossWrap);
}
}  // namespace
