// The frame driver: runs the scene the scene code names, on the frame clock, and keeps the
// frame-rate line.
#pragma once

#include "game/scene.h"
#include "platform/user.h"

constexpr int FPS_TEXT_SIZE = 128;

// The frame-rate line: when it was last written, the frames counted since, and its text.
extern DWORD lastFpsTime;
extern int framesCounted;
extern char fpsText[FPS_TEXT_SIZE];

// The message loop's idle turn: stamps `now`, runs one whole frame and presents it, unless the
// frame-rate line could not be drawn. Relies on InitDirectDraw having succeeded.
void RunFrame(HWND window);
