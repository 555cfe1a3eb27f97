// The frame driver: the scene code, the frame clock and the frame-rate line.
#pragma once

#include <cstdint>

#include "platform/user.h"

constexpr std::uint8_t SCENE_TITLE_INIT = 10;
constexpr std::uint8_t SCENE_TITLE = 11;
constexpr std::uint8_t SCENE_PLAY_INIT = 30;
constexpr std::uint8_t SCENE_PLAY = 31;

constexpr int FPS_TEXT_SIZE = 128;

// The scenes hand control to each other only through this code; read once per frame.
extern std::uint8_t scene;
// The clock of the current frame in ms; every timed rule compares against it, modulo 2^32.
extern DWORD now;
extern DWORD lastFpsTime;
extern int framesCounted;
extern char fpsText[FPS_TEXT_SIZE];

// The unsigned difference keeps the test right across the clock's wrap.
inline bool Elapsed(DWORD since, DWORD interval)
{
    return static_cast<DWORD>(now - since) >= interval;
}

// The loop's idle turn: one whole frame, presented unless the frame-rate line fails.
void RunFrame(HWND window);
