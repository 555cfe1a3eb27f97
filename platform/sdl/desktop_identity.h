// What ties the SDL host's window to the game's desktop entry: the window's class and its icon.
#pragma once

#include <SDL.h>

namespace desktop {
// Called by the SDL host before it creates its window: the class (X11) or app id (Wayland) that
// docks match against the desktop entry's id.
void NameWindowClass();

// Called by the SDL host once its window exists: the ship, as the desktop entry's icons show it.
void GiveWindowIcon(SDL_Window* window);
}  // namespace desktop
