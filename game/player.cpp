// The ship: animation, movement, explosion and game-over wait; the shot: firing and flight.
#include "game/player.h"

#include "game/game_state.h"
#include "game/scene.h"
#include "platform/user.h"

namespace {
constexpr DWORD GAME_OVER_WAIT = 5000;

// The last explosion frame's end starts the game-over wait; a playing ship loops its frames.
void AnimatePlayer()
{
    if (!Elapsed(player.lastFrameTime, player.frameInterval)) {
        return;
    }
    player.lastFrameTime = now;
    ++player.frame;
    if (player.frame >= player.frameCount) {
        if (player.life == LIFE_EXPLODING) {
            player.life = LIFE_GAME_OVER;
        } else {
            player.frame = 0;
        }
    }
}

void MovePlayer()
{
    bool left = keys[VK_LEFT] != 0;
    bool right = keys[VK_RIGHT] != 0;
    if (left && !right) {
        player.x -= player.vx;
        player.direction = DIRECTION_LEFT;
    } else if (right && !left) {
        player.x += player.vx;
        player.direction = DIRECTION_RIGHT;
    } else {
        player.direction = DIRECTION_STILL;
    }
}

void ClampPlayer()
{
    if (player.x < playField.left) {
        player.x = playField.left;
    } else if (player.x + player.width > playField.right) {
        player.x = playField.right - player.width;
    }
}
}  // namespace

void UpdatePlayer()
{
    if (player.life == LIFE_GAME_OVER) {
        if (Elapsed(player.lastFrameTime, GAME_OVER_WAIT)) {
            scene = SCENE_TITLE_INIT;
        }
        return;
    }
    AnimatePlayer();
    MovePlayer();
    ClampPlayer();
}

// Firing does not look at the ship's state: shots fired after a hit fly unseen.
void UpdateShot()
{
    if (keys[VK_SPACE] != 0 && shot.life == 0) {
        shot.x = player.x + (player.width - shot.width) / 2;
        shot.y = player.y - shot.height;
        shot.life = 1;
    }
    if (shot.life > 0) {
        shot.y -= shot.vy;
    }
    if (shot.y < playField.top) {
        shot.life = 0;
    }
}
