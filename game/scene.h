// The scene code the scenes hand control over with, and the frame clock every timed rule reads.
#pragma once

#include <cstdint>

#include "platform/win32.h"

constexpr std::uint8_t SCENE_TITLE_INIT = 10;
constexpr std::uint8_t SCENE_TITLE = 11;
constexpr std::uint8_t SCENE_PLAY_INIT = 30;
constexpr std::uint8_t SCENE_PLAY = 31;

// The frame driver reads it once per frame to pick the scene; a scene writes it to hand over.
extern std::uint8_t scene;
// The clock of the current frame in ms, written by the frame driver (and by WinMain before the
// first frame); every timed rule compares against it, modulo 2^32.
extern DWORD now;

// The tests call it to start a whole-program run afresh; nothing in the game does. Defined here,
// so that only a test's binary holds it. The title's set-up next, on a clock at 0.
inline void ResetSceneState()
{
    scene = SCENE_TITLE_INIT;
    now = 0;
}

// The scenes' timers and the frame-rate line: whether `interval` ms have passed since `since`.
// The unsigned difference keeps the test right across the clock's wrap.
inline bool Elapsed(DWORD since, DWORD interval)
{
    return static_cast<DWORD>(now - since) >= interval;
}
