// Game controllers for the SDL host: SDL's pads opened as they come and read into the shared
// mapping (platform/host/gamepads.h).
#pragma once

#include <SDL.h>

namespace sdlpads {
// The SDL host's OpenWindow: starts SDL's game-controller layer. Pads already plugged in arrive
// as added-device events, like those plugged in later. Without the layer there are no pads.
void Start();
// The SDL host's event pump: opens and closes pads as they come and go, and queues a button's
// key as WM_KEYDOWN and WM_KEYUP, as a key press would. False for events that are not a pad's.
bool HandleEvent(const SDL_Event& event);
// GetAsyncKeyState through the host: whether any open pad holds an input that reads as
// `virtualKey` now. Relies on SDL's state being pumped first, as the host's key read does.
bool Holds(int virtualKey);
}  // namespace sdlpads
