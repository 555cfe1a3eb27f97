// What the SDL host's files ask of each other; nothing outside platform/sdl/ includes it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

namespace sdl_host {
// window.cpp

// The events and the picture: the one window, null while there is none.
SDL_Window* Window();
// The events, on Alt+Enter: full screen to the window of CreateWindowExA's size, or back.
void ToggleFullScreen();
// The picture, after each frame shown: full screen once the first frame is up, if it is wanted.
void EnterPendingFullScreen();
// The events and the window: whether the window is full screen now (not only to be, once its
// first frame shows).
bool IsFullScreen();

// A screen's size in pixels.
struct ScreenSize {
    int width;
    int height;
};
// The events, when the screen's size changed: a full-screen window covers it again.
void FollowScreen(const ScreenSize& size);

// events.cpp

// The window, when it opens: no window state is left of an earlier one.
void StartEvents();

// presentation.cpp

// The window and the events, when the window's pixels were lost or moved: the next frame is
// drawn whole.
void RepaintWhole();
// The events, when the window's pixels were lost: nothing of the last frame is left on it.
void ForgetShownPicture();
// The events, on a new window size: SDL may hand out the new surface at the old address.
void NoteSizeChanged();
// The events, on Print Screen: the next frame shown is saved; while paused, when no frame comes,
// the picture that stands, undimmed, at once.
void WantScreenshot(bool paused);
// The events, on every look at them while paused: the last picture shown, dimmed, drawn again
// only when it is not on the window yet or the window lost it.
void ShowPausedPicture();
// The window, once made and before it shows: where it has no surface of its own SDL's renderer
// takes the picture (on X the window is made anew for it, so this must come before it shows);
// when neither can be had, one line says why and the game ends with 1.
void ChooseCanvas();
// The window, when it closes: the screen's buffers and the renderer go.
void FreeScreen();

// x_screen.cpp

// The window, once made: where it came by X, the root window's size changes come among SDL's
// window-system events.
void WatchScreen(SDL_Window* window);
// The events, on each event: the screen's new size when it is the root window's change of size.
std::optional<ScreenSize> ScreenResized(const SDL_Event& event);
// The window, to cover a screen that changed its size: SDL 2 leaves a full-screen window's size
// to the window manager, and without one nobody gives it. Does nothing off X.
void CoverOnX(const ScreenSize& size);

// system.cpp

// The clock the pacing and GetTickCount read, in these units.
constexpr std::int64_t NANOSECONDS_PER_SECOND = 1'000'000'000;
std::int64_t MonotonicNanoseconds();
}  // namespace sdl_host
