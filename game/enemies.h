// Enemies: filling a slot for a pattern, the four movers and the pattern draw.
#pragma once

#include "game/game_state.h"

// StartPlay for slot 0, the spawn timer for the first free slot, and each mover when its enemy
// reaches the bottom of the field: the slot's sprite, box, animation, place, life and points.
void SpawnEnemy(Actor& enemy, int pattern);
// RunPlay, once a frame for each live enemy, by its pattern; a slot with no life is left alone.
void MoveEnemyStraight(Actor& enemy);
void MoveEnemyVeerRight(Actor& enemy);
void MoveEnemyVeerLeft(Actor& enemy);
void MoveEnemyWave(Actor& enemy);
// StartPlay and the spawn timer, for a new enemy's pattern: one draw of the game's generator
// scaled to a to b inclusive.
int RandomRange(int a, int b);
