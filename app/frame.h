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

// The tests call it to start a whole-program run afresh; nothing in the game does. Defined here,
// so that only a test's binary holds it. No frame counted yet and an empty line.
inline void ResetFrameRateState()
{
    lastFpsTime = 0;
    framesCounted = 0;
    fpsText[0] = '\0';
}

// The message loop's idle turn: stamps `now`, runs one whole frame and presents it, unless the
// frame-rate line could not be drawn. Relies on InitDirectDraw having succeeded.
void RunFrame(HWND window);
