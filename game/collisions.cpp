// Collisions: an enemy on the ship explodes it; the shot takes an enemy's hit points and scores.
#include "game/collisions.h"

#include "game/game_state.h"
#include "game/scene.h"

namespace {
// In ms. With the 3 explosion frames the ship explodes for about 1.5 s before AnimatePlayer sets
// game over.
constexpr DWORD EXPLOSION_FRAME_INTERVAL = 500;

// The actor's collision box in whole screen pixels.
RECT HitBox(const Actor& actor)
{
    // hitRect is relative to the sprite's top left: an enemy at x 366 with a hit box from 8 to 40
    // covers 374 to 406.
    LONG left = WholePixel(actor.x) + actor.hitRect.left;
    LONG top = WholePixel(actor.y) + actor.hitRect.top;
    return RECT{left, top, left + (actor.hitRect.right - actor.hitRect.left),
                top + (actor.hitRect.bottom - actor.hitRect.top)};
}

// The shot's box is its whole sprite.
RECT ShotBox()
{
    LONG left = WholePixel(shot.x);
    LONG top = WholePixel(shot.y);
    return RECT{left, top, left + shot.width, top + shot.height};
}

void ExplodePlayer()
{
    player.life -= 1;
    SetSprite(player, explosionRect);
    player.frameCount = explosionFrames;
    player.frame = 0;
    // Restarting the timer gives the first explosion frame its full interval.
    player.lastFrameTime = now;
    player.frameInterval = EXPLOSION_FRAME_INTERVAL;
}

void HitEnemy(Actor& enemy)
{
    enemy.life -= 1;
    // Only the hit that takes the last life scores; a veering enemy starts with 2, so its first
    // hit pays nothing.
    if (enemy.life == 0) {
        player.points += enemy.points;
    }
    // At 0 the shot can hit no further enemy in this pass, and UpdateShot may fire again.
    shot.life -= 1;
}
}  // namespace

void CheckCollisions()
{
    if (player.life <= 0) {
        return;
    }
    RECT playerBox = HitBox(player);
    RECT shotBox = ShotBox();
    for (Actor& enemy : enemies) {
        if (enemy.life == 0) {
            continue;
        }
        RECT enemyBox = HitBox(enemy);
        // Life is read again for each enemy because an earlier one in this loop may have exploded
        // the ship. An enemy that explodes the ship is not also tested against the shot, and keeps
        // its life.
        if (enemy.life > 0 && player.life > 0 && RectsOverlap(playerBox, enemyBox)) {
            ExplodePlayer();
        } else if (shot.life > 0 && RectsOverlap(shotBox, enemyBox)) {
            HitEnemy(enemy);
        }
    }
}

bool RectsOverlap(const RECT& a, const RECT& b)
{
    if (a.left > b.right || a.top > b.bottom || a.right < b.left || a.bottom < b.top) {
        return false;
    }
    return true;
}
