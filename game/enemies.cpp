// Enemies: spawning into a slot, the four movement patterns and the pattern draw.
#include "game/enemies.h"

#include <cmath>

#include "game/random.h"
#include "game/scene.h"

namespace {
constexpr RECT ENEMY_SRC_RECT{0, 128, 48, 176};
constexpr RECT ENEMY_HIT_RECT{8, 8, 40, 40};
constexpr int ENEMY_FRAME_COUNT = 6;
constexpr DWORD ENEMY_FRAME_INTERVAL = 100;
constexpr double ENEMY_STEP = 1.0;
constexpr int VEER_INSET = 50;
constexpr double VEER_START_Y = 160.0;
// Pi cut after its ninth decimal, over 180: y in pixels is taken as degrees.
constexpr double WAVE_ANGLE_PER_PIXEL = 0.017453292516666667;
constexpr double WAVE_SWING = 150.0;

constexpr int SINGLE_HIT = 1;
constexpr int DOUBLE_HIT = 2;
constexpr int STRAIGHT_POINTS = 100;
constexpr int VEER_POINTS = 200;
constexpr int WAVE_POINTS = 300;

// The x that centres a sprite of this width on the play field, in whole pixels.
int CentredX(int width)
{
    return (playField.right - playField.left) / 2 + playField.left - width / 2;
}

void Place(Actor& enemy, int x, int life, int points)
{
    enemy.x = x;
    enemy.y = playField.top;
    enemy.vy = ENEMY_STEP;
    enemy.life = life;
    enemy.points = points;
}

// An enemy whose bottom edge reaches the field's re-enters at the top; true when it did.
bool ReachedBottom(Actor& enemy, int pattern)
{
    if (playField.bottom <= enemy.y + enemy.height) {
        SpawnEnemy(enemy, pattern);
        return true;
    }
    return false;
}

void Animate(Actor& enemy)
{
    if (Elapsed(enemy.lastFrameTime, enemy.frameInterval)) {
        enemy.lastFrameTime = now;
        ++enemy.frame;
        if (enemy.frame >= enemy.frameCount) {
            enemy.frame = 0;
        }
    }
}

void FinishStep(Actor& enemy, int pattern)
{
    if (!ReachedBottom(enemy, pattern)) {
        Animate(enemy);
    }
}
}  // namespace

void SpawnEnemy(Actor& enemy, int pattern)
{
    SetSprite(enemy, ENEMY_SRC_RECT);
    enemy.hitRect = ENEMY_HIT_RECT;
    enemy.frameCount = ENEMY_FRAME_COUNT;
    enemy.frame = 0;
    enemy.frameInterval = ENEMY_FRAME_INTERVAL;
    enemy.lastFrameTime = now;
    enemy.pattern = pattern;
    switch (pattern) {
        case PATTERN_STRAIGHT:
            Place(enemy, CentredX(enemy.width), SINGLE_HIT, STRAIGHT_POINTS);
            break;
        case PATTERN_VEER_RIGHT:
            Place(enemy, playField.left + VEER_INSET, DOUBLE_HIT, VEER_POINTS);
            enemy.vx = ENEMY_STEP;
            break;
        case PATTERN_VEER_LEFT:
            Place(enemy, playField.right - VEER_INSET - enemy.width, DOUBLE_HIT, VEER_POINTS);
            enemy.vx = ENEMY_STEP;
            break;
        case PATTERN_WAVE:
            Place(enemy, CentredX(enemy.width), SINGLE_HIT, WAVE_POINTS);
            break;
        default:
            break;
    }
}

void MoveEnemyStraight(Actor& enemy)
{
    if (enemy.life <= 0) {
        return;
    }
    enemy.y += enemy.vy;
    FinishStep(enemy, PATTERN_STRAIGHT);
}

void MoveEnemyVeerRight(Actor& enemy)
{
    if (enemy.life <= 0) {
        return;
    }
    enemy.y += enemy.vy;
    if (enemy.y >= VEER_START_Y) {
        enemy.x += enemy.vx;
    }
    FinishStep(enemy, PATTERN_VEER_RIGHT);
}

void MoveEnemyVeerLeft(Actor& enemy)
{
    if (enemy.life <= 0) {
        return;
    }
    enemy.y += enemy.vy;
    if (enemy.y >= VEER_START_Y) {
        enemy.x -= enemy.vx;
    }
    FinishStep(enemy, PATTERN_VEER_LEFT);
}

// The swing is taken from y before this frame's step.
void MoveEnemyWave(Actor& enemy)
{
    if (enemy.life <= 0) {
        return;
    }
    enemy.x = std::sin(enemy.y * WAVE_ANGLE_PER_PIXEL) * WAVE_SWING + CentredX(enemy.width);
    enemy.y += enemy.vy;
    FinishStep(enemy, PATTERN_WAVE);
}

int RandomRange(int a, int b)
{
    int n = b - a + 1;
    int r = NextRandom();
    int value = static_cast<int>(r * n / static_cast<double>(RANDOM_MAX) + a);
    // The top draw makes the quotient exactly n; it belongs to the last band, never past b.
    return value > b ? b : value;
}
