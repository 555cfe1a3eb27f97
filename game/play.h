// The play scene: a new game, and one frame of play.
#pragma once

#include "platform/user.h"

void StartPlay(HWND window);
// 0, or the code of the first drawing step that failed.
HRESULT RunPlay(HWND window);
// Writes the Left, Right and Space entries of the table; always 1.
int PollPlayKeys(HWND window, BYTE* keyTable);
HRESULT DrawBackgroundAndScore();
HRESULT DrawPlayScene();
