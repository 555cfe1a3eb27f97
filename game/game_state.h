// The actor record, the play state every play rule shares, and the fixed play-field values.
#pragma once

#include "platform/win32.h"

// One record for the ship, the shot and every enemy slot; direction, life, points and pattern
// change meaning with the role.
struct Actor {
    double x;
    double y;
    double vx;
    double vy;
    RECT srcRect;
    RECT hitRect;
    int width;
    int height;
    int frameCount;
    int frame;
    DWORD frameInterval;
    DWORD lastFrameTime;
    int direction;
    int life;
    int points;
    int pattern;
};

constexpr int MAX_ENEMIES = 5;
constexpr int KEY_TABLE_SIZE = 256;
// Bit 15 of a key poll: the key is down at this moment.
constexpr SHORT KEY_DOWN_BIT = static_cast<SHORT>(0x8000);

// Ship directions: they also pick the strip of the ship's sheet row.
constexpr int DIRECTION_STILL = 0;
constexpr int DIRECTION_RIGHT = 1;
constexpr int DIRECTION_LEFT = 2;

// Ship life: playing, exploding, game over.
constexpr int LIFE_PLAYING = 1;
constexpr int LIFE_EXPLODING = 0;
constexpr int LIFE_GAME_OVER = -1;

constexpr int PATTERN_STRAIGHT = 1;
constexpr int PATTERN_VEER_RIGHT = 2;
constexpr int PATTERN_VEER_LEFT = 3;
constexpr int PATTERN_WAVE = 4;

// Named as the play code has always called them, constants though they are.
constexpr RECT playField{150, 0, 630, 480};
constexpr RECT screenRect{0, 0, 640, 480};
constexpr RECT explosionRect{0, 256, 16, 272};
constexpr int explosionFrames = 3;

// 1 while the key is held; only Left, Right and Space are ever written.
extern BYTE keys[KEY_TABLE_SIZE];
extern DWORD lastSpawnTime;
extern Actor player;
extern Actor shot;
extern Actor enemies[MAX_ENEMIES];

// The tests call it to start a whole-program run afresh; nothing in the game does. Defined here,
// so that only a test's binary holds it. The play state as at program start: all zero.
inline void ResetPlayState()
{
    for (BYTE& key : keys) {
        key = 0;
    }
    lastSpawnTime = 0;
    player = Actor{};
    shot = Actor{};
    for (Actor& enemy : enemies) {
        enemy = Actor{};
    }
}

// StartPlay, SpawnEnemy and the ship's explosion: the actor's first cell in the sheet; its size
// is always that of the cell.
inline void SetSprite(Actor& actor, const RECT& source)
{
    actor.srcRect = source;
    actor.width = source.right - source.left;
    actor.height = source.bottom - source.top;
}

// The sprites' blits and the collision boxes: the whole pixel a position falls on, truncated
// toward zero.
inline LONG WholePixel(double position)
{
    return static_cast<LONG>(position);
}
