// The play scene: a new game, and one frame of play.
#pragma once

#include "platform/user.h"

// RunFrame, on the frame the scene code asks for a new game, just before that frame's RunPlay:
// the ship, the shot and the first enemy; then the generator is seeded from the calendar.
void StartPlay(HWND window);
// RunFrame, once a frame while the game is on (it drops the result): 0, or the code of the first
// drawing step that failed. Relies on the display set up.
HRESULT RunPlay(HWND window);
// RunPlay, first thing in each frame: writes the Left, Right and Space entries of the table;
// always 1.
int PollPlayKeys(HWND window, BYTE* keyTable);
// RunPlay, before anything moves: the background and the score line into the back buffer.
HRESULT DrawBackgroundAndScore();
// RunPlay, last: the enemies, then the shot and the ship, or the game-over texts.
HRESULT DrawPlayScene();
