// The SDL host's picture: laid out on the window's surface (layout.h), drawn where it changed
// (picture.h), handed to the window, and paced to its 1/60 s slot (pacing.h); while paused, the
// last picture dimmed (pausing.h).
#include <array>
#include <cerrno>
#include <ctime>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/layout.h"
#include "platform/host/pacing.h"
#include "platform/host/paused_picture.h"
#include "platform/host/pausing.h"
#include "platform/host/picture.h"
#include "platform/linux/screenshot_file.h"
#include "platform/sdl/sdl_host.h"

namespace {
constexpr Uint8 BORDER_RED = 0;
constexpr Uint8 BORDER_GREEN = 0;
constexpr Uint8 BORDER_BLUE = 0;

// Where the picture lands on the window's surface, and the buffers on the way there.
struct Screen {
    SDL_Surface* surface = nullptr;
    int width = 0;
    int height = 0;
    int pictureWidth = 0;
    int pictureHeight = 0;
    SDL_Rect picture = {};
    platform::PictureView view;
    // This frame's changed rectangles, on the window.
    std::vector<SDL_Rect> changed;
    // A window-sized XRGB picture, when the window's own pixels are laid out otherwise.
    SDL_Surface* composed = nullptr;
    // False when a buffer could not be had: nothing is drawn until the next new surface.
    bool ready = false;
    bool repaintWhole = true;
    // SDL may hand out the new surface at the old address: the size event alone tells.
    bool sizeChanged = false;
};
Screen screen;

// The dimmed picture that stands while paused.
paused_picture::Kept paused;

pacing::Slots slots = {sdl_host::NANOSECONDS_PER_SECOND};
// Print Screen is served by the next flip, which has the frame's picture and palette at hand.
bool screenshotWanted = false;

bool IsXrgb(const SDL_PixelFormat* format)
{
    return format->BytesPerPixel == sizeof(std::uint32_t) && format->Rmask == 0x00FF0000u &&
           format->Gmask == 0x0000FF00u && format->Bmask == 0x000000FFu;
}

void PlacePicture(int width, int height)
{
    const layout::Place place =
        layout::PlacePicture(width, height, screen.pictureWidth, screen.pictureHeight);
    screen.picture = {place.x, place.y, place.width, place.height};
    platform::SizePictureView(screen.view, screen.pictureWidth, screen.pictureHeight, place.width,
                              place.height);
}

SDL_Surface* Target()
{
    return screen.composed != nullptr ? screen.composed : screen.surface;
}

// A new window surface or picture size: new places, new buffers, and black borders drawn once.
void LayOut(SDL_Surface* surface, const platform::Picture& picture)
{
    sdl_host::FreeScreen();
    screen.surface = surface;
    screen.pictureWidth = picture.width;
    screen.pictureHeight = picture.height;
    screen.width = surface->w;
    screen.height = surface->h;
    PlacePicture(surface->w, surface->h);
    if (!IsXrgb(surface->format)) {
        screen.composed =
            SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_XRGB8888);
    }
    screen.ready = screen.composed != nullptr || IsXrgb(surface->format);
    SDL_FillRect(surface, nullptr,
                 SDL_MapRGB(surface->format, BORDER_RED, BORDER_GREEN, BORDER_BLUE));
    screen.repaintWhole = true;
}

bool NeedsLayOut(const SDL_Surface* surface, const platform::Picture& picture)
{
    return screen.sizeChanged || surface != screen.surface || surface->w != screen.width ||
           surface->h != screen.height || picture.width != screen.pictureWidth ||
           picture.height != screen.pictureHeight;
}

std::uint32_t* PixelAt(SDL_Surface* surface, int x, int y)
{
    auto* row = static_cast<unsigned char*>(surface->pixels) +
                static_cast<std::ptrdiff_t>(y) * surface->pitch;
    return reinterpret_cast<std::uint32_t*>(row) + x;
}

// Only what changed is drawn, copied out of the composed picture and handed to the window.
void DrawFrame(const platform::Picture& picture, const PALETTEENTRY* palette)
{
    SDL_Surface* target = Target();
    const std::vector<platform::ShownRect>& drawn =
        platform::DrawPicture(screen.view, picture, palette,
                              PixelAt(target, screen.picture.x, screen.picture.y), target->pitch);
    for (const platform::ShownRect& rect : drawn) {
        SDL_Rect place = {screen.picture.x + rect.x, screen.picture.y + rect.y, rect.width,
                          rect.height};
        screen.changed.push_back(place);
        if (screen.composed != nullptr) {
            SDL_BlitSurface(screen.composed, &screen.changed.back(), screen.surface, &place);
        }
    }
}

void ShowDrawnPicture()
{
    if (screen.repaintWhole) {
        SDL_UpdateWindowSurface(sdl_host::Window());
        screen.repaintWhole = false;
    } else if (!screen.changed.empty()) {
        SDL_UpdateWindowSurfaceRects(sdl_host::Window(), screen.changed.data(),
                                     static_cast<int>(screen.changed.size()));
    }
}

// On the window's surface as it is now, laid out again when that changed.
void Show(const platform::Picture& picture, const PALETTEENTRY* palette)
{
    SDL_Window* window = sdl_host::Window();
    SDL_Surface* surface = window == nullptr ? nullptr : SDL_GetWindowSurface(window);
    if (surface == nullptr) {
        return;
    }
    if (NeedsLayOut(surface, picture)) {
        LayOut(surface, picture);
    }
    screen.changed.clear();
    if (screen.ready) {
        DrawFrame(picture, palette);
    }
    ShowDrawnPicture();
}

void WaitForFrameSlot()
{
    const std::int64_t deadline = pacing::NextDeadline(slots, sdl_host::MonotonicNanoseconds());
    const timespec wake = {static_cast<std::time_t>(deadline / sdl_host::NANOSECONDS_PER_SECOND),
                           static_cast<long>(deadline % sdl_host::NANOSECONDS_PER_SECOND)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
}
}  // namespace

namespace sdl_host {
void RepaintWhole()
{
    screen.repaintWhole = true;
    paused_picture::NoteLost(paused);
}

void ForgetShownPicture()
{
    screen.repaintWhole = true;
    platform::ForgetDrawnPicture(screen.view);
    paused_picture::NoteLost(paused);
}

void NoteSizeChanged()
{
    screen.sizeChanged = true;
    paused_picture::NoteLost(paused);
}

void ShowPausedPicture()
{
    if (const auto picture = paused_picture::ToShow(paused, screen.view)) {
        Show(*picture, paused.palette.data());
    }
}

void WantScreenshot()
{
    screenshotWanted = true;
}

void FreeScreen()
{
    SDL_FreeSurface(screen.composed);
    screen = Screen{};
}
}  // namespace sdl_host

namespace host {
void PresentPicture(const BYTE* pixels, int width, int height, int pitch,
                    const PALETTEENTRY* palette)
{
    const platform::Picture picture = {pixels, width, height, pitch};
    // A frame runs only when the game is not paused: the next pause keeps this picture.
    paused_picture::NoteFrame(paused);
    // Shown first, then the wait: the flip returns on its slot, however long the window system
    // took to take the picture.
    Show(picture, palette);
    if (screenshotWanted) {
        screenshotWanted = false;
        screenshot::Save(picture, palette);
    }
    sdl_host::EnterPendingFullScreen();
    WaitForFrameSlot();
}
}  // namespace host
