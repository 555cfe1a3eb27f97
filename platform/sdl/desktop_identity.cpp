// The window's class and icon: the desktop entry's id, and the ship that the art program drew at
// build time, linked in as bare RGBA rows.
#include "platform/sdl/desktop_identity.h"

__asm__(
    ".section .rodata\n"
    ".balign 4\n"
    "torvak_window_icon:\n"
    ".incbin \"" TORVAK_WINDOW_ICON
    "\"\n"
    ".previous\n");

// TORVAK_WINDOW_ICON_SIZE squared rows of RGBA, as the build drew them.
extern "C" const unsigned char torvak_window_icon[];

namespace {
constexpr int ICON_SIZE = TORVAK_WINDOW_ICON_SIZE;
constexpr int ICON_CHANNELS = 4;
constexpr int ICON_BITS = 32;
}  // namespace

namespace desktop {
void NameWindowClass()
{
    // SDL reads these from the environment when it creates the window; a class the player set
    // there stays.
    constexpr int KEEP_SET = 0;
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", TORVAK_APP_ID, KEEP_SET);
    SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", TORVAK_APP_ID, KEEP_SET);
}

void GiveWindowIcon(SDL_Window* window)
{
    // SDL copies the pixels into the window's property and never writes through the surface.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<unsigned char*>(torvak_window_icon), ICON_SIZE, ICON_SIZE, ICON_BITS,
        ICON_SIZE * ICON_CHANNELS, SDL_PIXELFORMAT_RGBA32);
    if (icon == nullptr) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}
}  // namespace desktop
