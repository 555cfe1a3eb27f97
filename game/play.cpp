// The play scene: game start, the order of one play frame, and its drawing.
#include "game/play.h"

#include <cstdio>

#include "display/blit.h"
#include "display/display.h"
#include "display/text.h"
#include "game/collisions.h"
#include "game/enemies.h"
#include "game/game_state.h"
#include "game/player.h"
#include "game/random.h"
#include "game/scene.h"
#include "platform/calendar.h"

namespace {
constexpr RECT SHIP_SRC_RECT{64, 0, 96, 32};
// Relative to the sprite: the middle 16 of its 32 columns, at full height.
constexpr RECT SHIP_HIT_RECT{8, 0, 24, 32};
constexpr int SHIP_START_OFFSET = 236;
constexpr double SHIP_STEP = 1.0;
constexpr int SHIP_FRAME_COUNT = 2;
constexpr DWORD SHIP_FRAME_INTERVAL = 200;
// The ship's sheet row holds one strip of this many frames per direction.
constexpr int SHIP_STRIP_FRAMES = 2;

constexpr RECT SHOT_SRC_RECT{175, 335, 191, 351};
constexpr double SHOT_STEP = 2.0;

constexpr DWORD SPAWN_INTERVAL = 5000;
constexpr int FIRST_PATTERN = PATTERN_STRAIGHT;
constexpr int LAST_PATTERN = PATTERN_WAVE;

constexpr int POLLED_KEYS[] = {VK_LEFT, VK_RIGHT, VK_SPACE};

constexpr int SCORE_TEXT_SIZE = 64;
constexpr int SCORE_LINE_X = 20;
constexpr int SCORE_LINE_Y = 50;
constexpr int SCORE_FONT_ROW = 1;

constexpr DWORD NO_COLOUR_KEY = DDBLTFAST_NOCOLORKEY;
constexpr DWORD WITH_COLOUR_KEY = DDBLTFAST_SRCCOLORKEY;

// COLORREF holds blue, green, red from the high byte down, so this is cyan: full blue and green,
// no red.
constexpr COLORREF GAME_OVER_COLOUR = 0x00FFFF00;
// The face name of a Japanese serif system font, in Shift-JIS.
constexpr const char* GAME_OVER_FONT_FACE = "\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9";
constexpr BYTE UPRIGHT = 0;
constexpr int GAME_OVER_X = 30;
constexpr int GAME_OVER_Y = 180;
constexpr int GAME_OVER_HEIGHT = 128;
constexpr int FINAL_SCORE_X = 100;
constexpr int FINAL_SCORE_Y = 300;
constexpr int FINAL_SCORE_HEIGHT = 64;

void StartPlayer()
{
    // A finished game leaves the explosion's cell, size, frame count and interval in the record,
    // so all of them are set anew.
    SetSprite(player, SHIP_SRC_RECT);
    player.hitRect = SHIP_HIT_RECT;
    player.x = playField.left + SHIP_START_OFFSET;
    // Needs the height SetSprite has just stored: 480 - 32 puts the ship at y 448, standing on the
    // field's bottom edge.
    player.y = playField.bottom - player.height;
    player.vx = SHIP_STEP;
    player.frameCount = SHIP_FRAME_COUNT;
    player.frame = 0;
    player.frameInterval = SHIP_FRAME_INTERVAL;
    player.lastFrameTime = now;
    player.life = LIFE_PLAYING;
    player.points = 0;
}

// The shot keeps its position: it flies on from wherever the last game left it.
void StartShot()
{
    SetSprite(shot, SHOT_SRC_RECT);
    shot.vy = SHOT_STEP;
    // The shot starts in flight, so Space fires nothing until it has ended. In the first game it
    // stands at y 0; the first UpdateShot takes it to -2, above the field, and ends it.
    shot.life = 1;
}

void MoveEnemies()
{
    for (Actor& enemy : enemies) {
        if (enemy.life <= 0) {
            continue;
        }
        // The pattern is the one SpawnEnemy stored. A mover whose enemy reaches the bottom
        // respawns it in the same slot with the same pattern, so its life and points are renewed
        // too.
        switch (enemy.pattern) {
            case PATTERN_STRAIGHT:
                MoveEnemyStraight(enemy);
                break;
            case PATTERN_VEER_RIGHT:
                MoveEnemyVeerRight(enemy);
                break;
            case PATTERN_VEER_LEFT:
                MoveEnemyVeerLeft(enemy);
                break;
            case PATTERN_WAVE:
                MoveEnemyWave(enemy);
                break;
            default:
                break;
        }
    }
}

// The timer restarts whether or not a slot is free; the generator is drawn only for a free one.
void RunSpawnTimer()
{
    if (!Elapsed(lastSpawnTime, SPAWN_INTERVAL)) {
        return;
    }
    lastSpawnTime = now;
    for (Actor& enemy : enemies) {
        // Life 0 marks a free slot, whether cleared by StartPlay or shot down by HitEnemy. With
        // every slot taken the loop ends without a spawn, and the next chance comes a full
        // interval later.
        if (enemy.life == 0) {
            SpawnEnemy(enemy, RandomRange(FIRST_PATTERN, LAST_PATTERN));
            return;
        }
    }
}

// The actor's current frame: `frame` cells of `width` right of srcRect, after `skipped` cells.
RECT FrameRect(const Actor& actor, int skipped)
{
    // For example, the ship facing left (direction 2) skips 4 cells; on frame 1 its left edge is
    // 64 + 4 * 32 + 32 = 224.
    LONG left = actor.srcRect.left + skipped * actor.width + actor.frame * actor.width;
    return RECT{left, actor.srcRect.top, left + actor.width, actor.srcRect.bottom};
}

HRESULT DrawSprite(const Actor& actor, RECT source)
{
    return BlitWithRetry(backBuffer, static_cast<DWORD>(WholePixel(actor.x)),
                         static_cast<DWORD>(WholePixel(actor.y)), charSurface, source,
                         WITH_COLOUR_KEY);
}

HRESULT DrawEnemies()
{
    for (const Actor& enemy : enemies) {
        if (enemy.life <= 0) {
            continue;
        }
        // Enemies have no strips per direction, so no cells are skipped.
        HRESULT result = DrawSprite(enemy, FrameRect(enemy, 0));
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

// At least eight digits, zero-filled.
void FormatScore(char (&text)[SCORE_TEXT_SIZE])
{
    // The parameter is a reference to the array, so sizeof gives the full 64 bytes; through a
    // plain pointer it would give the pointer's size. 300 points read "SCORE 00000300".
    std::snprintf(text, sizeof text, "SCORE %08d", player.points);
}

void DrawGameOver()
{
    char scoreText[SCORE_TEXT_SIZE];
    FormatScore(scoreText);
    DrawGdiText(GAME_OVER_X, GAME_OVER_Y, "Game Over", GAME_OVER_COLOUR, GAME_OVER_HEIGHT,
                GAME_OVER_FONT_FACE, UPRIGHT);
    DrawGdiText(FINAL_SCORE_X, FINAL_SCORE_Y, scoreText, GAME_OVER_COLOUR, FINAL_SCORE_HEIGHT,
                GAME_OVER_FONT_FACE, UPRIGHT);
}
}  // namespace

void StartPlay(HWND)
{
    StartPlayer();
    StartShot();
    // Enemies of the last game still hold their slots; without this they would carry on into the
    // new one.
    for (Actor& enemy : enemies) {
        enemy.life = 0;
    }
    SpawnEnemy(enemies[0], RandomRange(FIRST_PATTERN, LAST_PATTERN));
    // The next enemy is due 5000 ms after the start, not after the last spawn of an earlier game.
    lastSpawnTime = now;
    scene = SCENE_PLAY;
    // After the first draw: the first enemy comes from the sequence the title seeded.
    SeedRandom(static_cast<unsigned int>(GetCalendarSeconds()));
}

HRESULT RunPlay(HWND window)
{
    PollPlayKeys(window, keys);
    // A failed blit here leaves the whole frame's rules unrun: nothing moves, spawns or collides,
    // while the clock goes on. The score shown is the one before this frame's hits.
    HRESULT result = DrawBackgroundAndScore();
    if (result != 0) {
        return result;
    }
    // The ship moves before the shot so that a new shot leaves from the ship's new place.
    // Collisions come after all movement and spawning, so they test the positions about to be
    // drawn. When the game-over wait ends, UpdatePlayer changes the scene code, but this frame
    // still runs to its end.
    UpdatePlayer();
    UpdateShot();
    MoveEnemies();
    RunSpawnTimer();
    CheckCollisions();
    return DrawPlayScene();
}

int PollPlayKeys(HWND, BYTE* keyTable)
{
    for (int key : POLLED_KEYS) {
        // Only the state at this moment counts, and a 0 is written for a key that is up, so no
        // press outlasts its release.
        keyTable[key] = (GetAsyncKeyState(key) & KEY_DOWN_BIT) != 0 ? 1 : 0;
    }
    return 1;
}

HRESULT DrawBackgroundAndScore()
{
    // The background covers the full 640x480 without a colour key, which also wipes the last
    // frame's sprites and texts.
    HRESULT result = BlitWithRetry(backBuffer, 0, 0, backImageSurface, screenRect, NO_COLOUR_KEY);
    if (result != 0) {
        return result;
    }
    char scoreText[SCORE_TEXT_SIZE];
    FormatScore(scoreText);
    return DrawBitmapText(scoreText, SCORE_LINE_X, SCORE_LINE_Y, SCORE_FONT_ROW);
}

HRESULT DrawPlayScene()
{
    HRESULT result = DrawEnemies();
    if (result != 0) {
        return result;
    }
    // The enemies are already drawn, so the texts lie over them. DrawGdiText reports no failure,
    // hence the plain 0.
    if (player.life == LIFE_GAME_OVER) {
        DrawGameOver();
        return 0;
    }
    // While the ship explodes, a shot in flight still moves but is not drawn.
    if (player.life > 0 && shot.life > 0) {
        result = DrawSprite(shot, shot.srcRect);
        if (result != 0) {
            return result;
        }
    }
    return DrawSprite(player, FrameRect(player, player.direction * SHIP_STRIP_FRAMES));
}
