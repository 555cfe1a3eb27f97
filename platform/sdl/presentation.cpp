// The SDL host's picture: laid out on the window's surface, or else on a streaming texture of
// SDL's renderer (layout.h), drawn where it changed (picture.h), handed to the window, and paced to
// its 1/60 s slot (pacing.h); while paused, the last picture dimmed (pausing.h); over it, what
// Print Screen came to (notice_line.h).
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/layout.h"
#include "platform/host/notice_line.h"
#include "platform/host/pacing.h"
#include "platform/host/paused_picture.h"
#include "platform/host/pausing.h"
#include "platform/host/picture.h"
#include "platform/host/presenting.h"
#include "platform/linux/screenshot_file.h"
#include "platform/sdl/sdl_host.h"

namespace {
constexpr Uint8 BORDER_RED = 0;
constexpr Uint8 BORDER_GREEN = 0;
constexpr Uint8 BORDER_BLUE = 0;
constexpr int EXIT_NOTHING_SHOWS = 1;
constexpr int FIRST_RENDERER_THAT_WORKS = -1;

// Where the window has no surface of its own (Wayland's, or an X visual SDL cannot write), SDL's
// renderer shows the picture, for as long as the window lives.
SDL_Renderer* renderer = nullptr;
// Why the window had no surface, for the line when the renderer fails too.
std::string noSurface;
// SDL's text for an allocation refused.
constexpr const char* OUT_OF_MEMORY = "Out of memory";

// Where the picture lands on the window's surface (or the renderer's texture), and the buffers on
// the way there.
struct Screen {
    // The window's surface; null when the renderer shows the picture.
    SDL_Surface* surface = nullptr;
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    int pictureWidth = 0;
    int pictureHeight = 0;
    SDL_Rect picture = {};
    platform::PictureView view;
    // This frame's changed rectangles, on the window.
    std::vector<SDL_Rect> changed;
    // A window-sized XRGB picture, when the window's own pixels are laid out otherwise or the
    // renderer's texture takes it.
    SDL_Surface* composed = nullptr;
    bool repaintWhole = true;
    // SDL may hand out the new surface at the old address: the size event alone tells.
    bool sizeChanged = false;
};
Screen screen;

// The dimmed picture that stands while paused, and a Print Screen waiting for the next frame.
presenting::Frames frames;

pacing::Slots slots = {sdl_host::NANOSECONDS_PER_SECOND};
// The last frame's palette, undimmed, for Print Screen while paused: the game's own may go.
std::array<PALETTEENTRY, platform::PALETTE_ENTRIES> framePalette = {};
// What the last Print Screen came to, over the picture for a while.
notice_line::Line line;

void SaveScreenshot(const platform::Picture& picture, const PALETTEENTRY* palette)
{
    notice_line::ShowReport(line, screenshot_file::Save(picture, palette), host::Milliseconds());
}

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

// A picture that cannot be shown would leave a black window for the whole run: the player is
// told why, with SDL's reasons, and the game ends.
// `reasons` says what was tried and SDL's reason for each.
[[noreturn]] void CannotShow(const std::string& reasons)
{
    std::fprintf(stderr, "TORVAK: nothing can show the picture: %s\n", reasons.c_str());
    std::exit(EXIT_NOTHING_SHOWS);
}

[[noreturn]] void RendererCannotShow()
{
    CannotShow(noSurface + "; SDL's renderer: " + SDL_GetError());
}

std::string NoSurface()
{
    return std::string("the window's surface: ") + SDL_GetError();
}

void FreeBuffers()
{
    SDL_DestroyTexture(screen.texture);
    SDL_FreeSurface(screen.composed);
    screen = Screen{};
}

void FillBorders(SDL_Surface* surface)
{
    SDL_FillRect(surface, nullptr,
                 SDL_MapRGB(surface->format, BORDER_RED, BORDER_GREEN, BORDER_BLUE));
}

void StartLayOut(int width, int height, const platform::Picture& picture)
{
    FreeBuffers();
    screen.pictureWidth = picture.width;
    screen.pictureHeight = picture.height;
    screen.width = width;
    screen.height = height;
    PlacePicture(width, height);
    screen.repaintWhole = true;
}

SDL_Surface* ComposedPicture(int width, int height)
{
    return SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_XRGB8888);
}

// A new window surface or picture size: new places, new buffers, and black borders drawn once.
// False when a buffer could not be had.
bool LayOutOnSurface(SDL_Surface* surface, const platform::Picture& picture)
{
    StartLayOut(surface->w, surface->h, picture);
    screen.surface = surface;
    if (!IsXrgb(surface->format)) {
        screen.composed = ComposedPicture(surface->w, surface->h);
        if (screen.composed == nullptr) {
            return false;
        }
    }
    FillBorders(surface);
    return true;
}

// The same on the renderer: the picture composed in memory, copied to a texture of its size.
bool LayOutOnTexture(int width, int height, const platform::Picture& picture)
{
    StartLayOut(width, height, picture);
    screen.composed = ComposedPicture(width, height);
    if (screen.composed == nullptr) {
        return false;
    }
    screen.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_XRGB8888,
                                       SDL_TEXTUREACCESS_STREAMING, width, height);
    FillBorders(screen.composed);
    return screen.texture != nullptr;
}

bool NeedsLayOut(const SDL_Surface* surface, int width, int height,
                 const platform::Picture& picture)
{
    return screen.sizeChanged || surface != screen.surface || width != screen.width ||
           height != screen.height || picture.width != screen.pictureWidth ||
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
    const std::vector<platform::ShownRect>& drawn = notice_line::DrawPictureAndLine(
        screen.view, line, picture, palette, PixelAt(target, screen.picture.x, screen.picture.y),
        target->pitch, host::Milliseconds());
    for (const platform::ShownRect& rect : drawn) {
        SDL_Rect place = {screen.picture.x + rect.x, screen.picture.y + rect.y, rect.width,
                          rect.height};
        screen.changed.push_back(place);
        if (screen.texture != nullptr) {
            SDL_UpdateTexture(screen.texture, &place, PixelAt(target, place.x, place.y),
                              target->pitch);
        } else if (screen.composed != nullptr) {
            SDL_BlitSurface(screen.composed, &screen.changed.back(), screen.surface, &place);
        }
    }
}

// The renderer redraws its whole window from the texture, which took only what changed.
void PresentTexture()
{
    if (screen.repaintWhole) {
        SDL_UpdateTexture(screen.texture, nullptr, screen.composed->pixels, screen.composed->pitch);
    } else if (screen.changed.empty()) {
        return;
    }
    screen.repaintWhole = false;
    SDL_RenderCopy(renderer, screen.texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
}

void ShowDrawnPicture()
{
    if (screen.texture != nullptr) {
        PresentTexture();
        return;
    }
    if (screen.repaintWhole) {
        SDL_UpdateWindowSurface(sdl_host::Window());
        screen.repaintWhole = false;
    } else if (!screen.changed.empty()) {
        SDL_UpdateWindowSurfaceRects(sdl_host::Window(), screen.changed.data(),
                                     static_cast<int>(screen.changed.size()));
    }
}

// For a window without a surface of its own, just after SDL_GetWindowSurface said why.
void StartRenderer(SDL_Window* window)
{
    noSurface = NoSurface();
    // A texture as large is refused as surely; and Mesa, loading under the same refusal, can end
    // the process through Xlib before SDL answers.
    if (std::string(SDL_GetError()) == OUT_OF_MEMORY) {
        CannotShow(noSurface);
    }
    FreeBuffers();
    renderer = SDL_CreateRenderer(window, FIRST_RENDERER_THAT_WORKS, 0);
    if (renderer == nullptr) {
        RendererCannotShow();
    }
}

// The renderer's output as it is now, laid out again when that changed.
void LayOutForRenderer(const platform::Picture& picture)
{
    int width = 0;
    int height = 0;
    if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0) {
        RendererCannotShow();
    }
    if (NeedsLayOut(nullptr, width, height, picture) && !LayOutOnTexture(width, height, picture)) {
        RendererCannotShow();
    }
}

// The window's surface as it is now, or the renderer from the first time the window has none.
void LayOutForWindow(SDL_Window* window, const platform::Picture& picture)
{
    if (renderer != nullptr) {
        LayOutForRenderer(picture);
        return;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface != nullptr) {
        if (NeedsLayOut(surface, surface->w, surface->h, picture) &&
            !LayOutOnSurface(surface, picture)) {
            CannotShow(NoSurface());
        }
        return;
    }
    StartRenderer(window);
    LayOutForRenderer(picture);
}

void Show(const platform::Picture& picture, const PALETTEENTRY* palette)
{
    SDL_Window* window = sdl_host::Window();
    if (window == nullptr) {
        return;
    }
    LayOutForWindow(window, picture);
    screen.changed.clear();
    DrawFrame(picture, palette);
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

constexpr presenting::HostSteps STEPS = {Show, SaveScreenshot};
}  // namespace

namespace sdl_host {
void RepaintWhole()
{
    screen.repaintWhole = true;
    paused_picture::NoteLost(frames.paused);
}

void ForgetShownPicture()
{
    screen.repaintWhole = true;
    platform::ForgetDrawnPicture(screen.view);
    paused_picture::NoteLost(frames.paused);
}

void NoteSizeChanged()
{
    screen.sizeChanged = true;
    paused_picture::NoteLost(frames.paused);
}

void ShowPausedPicture()
{
    if (notice_line::Due(line, host::Milliseconds())) {
        paused_picture::NoteLost(frames.paused);
    }
    if (const auto picture = paused_picture::ToShow(frames.paused, screen.view)) {
        Show(*picture, frames.paused.palette.data());
    }
}

void WantScreenshot(bool paused)
{
    if (!paused) {
        frames.screenshotWanted = true;
        return;
    }
    // The pause's own copy once kept, else the last frame is still the one drawn.
    const bool kept = frames.paused.kept;
    const std::vector<BYTE>& pixels = kept ? frames.paused.pixels : screen.view.drawn;
    const int width = kept ? frames.paused.width : screen.view.pictureWidth;
    const int height = kept ? frames.paused.height : screen.view.pictureHeight;
    if (!pixels.empty()) {
        SaveScreenshot({pixels.data(), width, height, width}, framePalette.data());
    }
}

void ChooseCanvas()
{
    SDL_Window* window = Window();
    if (renderer == nullptr && SDL_GetWindowSurface(window) == nullptr) {
        StartRenderer(window);
    }
}

void FreeScreen()
{
    FreeBuffers();
    SDL_DestroyRenderer(renderer);
    renderer = nullptr;
}
}  // namespace sdl_host

namespace host {
void PresentPicture(const BYTE* pixels, int width, int height, int pitch,
                    const PALETTEENTRY* palette, const RowSource* rowSources)
{
    std::copy(palette, palette + platform::PALETTE_ENTRIES, framePalette.begin());
    presenting::ShowFrame(frames, STEPS, {pixels, width, height, pitch, rowSources}, palette);
    sdl_host::EnterPendingFullScreen();
    WaitForFrameSlot();
}
}  // namespace host
