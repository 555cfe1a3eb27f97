// The program-wide play state: zero at start, set up in part by each new game, never freed.
#include "game/game_state.h"

BYTE keys[KEY_TABLE_SIZE] = {};
DWORD lastSpawnTime = 0;
Actor player = {};
Actor shot = {};
Actor enemies[MAX_ENEMIES] = {};
