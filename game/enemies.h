// Enemies: filling a slot for a pattern, the four movers and the pattern draw.
#pragma once

#include "game/game_state.h"

void SpawnEnemy(Actor& enemy, int pattern);
void MoveEnemyStraight(Actor& enemy);
void MoveEnemyVeerRight(Actor& enemy);
void MoveEnemyVeerLeft(Actor& enemy);
void MoveEnemyWave(Actor& enemy);
// One draw of the game's generator scaled to a to b inclusive.
int RandomRange(int a, int b);
