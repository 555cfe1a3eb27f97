// The floor the game's presentation is measured against (scripts/measure): a bare SDL program that
// covers the X screen with a window of its own pixels, as the game does, and changes one 64-row
// band of it a frame, shown to absolute 1/60 s deadlines, until Escape, a close or the seconds
// given.
#include <SDL.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {
constexpr int BAND_ROWS = 64;
constexpr std::int64_t NANOSECONDS_PER_SECOND = 1'000'000'000;
constexpr std::int64_t FRAMES_PER_SECOND = 60;
constexpr std::int64_t FRAME_NANOSECONDS = NANOSECONDS_PER_SECOND / FRAMES_PER_SECOND;
// Each frame's band a colour of its own, so that every pixel of it changes.
constexpr Uint32 COLOUR_STEP = 0x00050301u;
constexpr int EXIT_NO_WINDOW = 1;

std::int64_t Now()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * NANOSECONDS_PER_SECOND + now.tv_nsec;
}

void SleepUntil(std::int64_t deadline)
{
    const timespec wake = {static_cast<std::time_t>(deadline / NANOSECONDS_PER_SECOND),
                           static_cast<long>(deadline % NANOSECONDS_PER_SECOND)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
}

bool QuitAsked()
{
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_QUIT ||
            (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE)) {
            return true;
        }
    }
    return false;
}

SDL_Window* CoverScreen()
{
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) {
        return nullptr;
    }
    SDL_Window* window = SDL_CreateWindow("TORVAK floor", 0, 0, desktop.w, desktop.h,
                                          SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (window != nullptr) {
        SDL_RaiseWindow(window);
        SDL_SetWindowInputFocus(window);
    }
    return window;
}
}  // namespace

// Usage: torvak_floor_presenter [SECONDS]; without SECONDS it runs until Escape or a close.
int main(int argc, char** argv)
{
    const std::int64_t frames =
        argc > 1 ? std::atoll(argv[1]) * FRAMES_PER_SECOND : INT64_MAX / FRAME_NANOSECONDS;
    // The game's own choices on X: the window's pixels, not a renderer; and nothing but X, or
    // SDL would fall back on drawing nowhere.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "torvak_floor_presenter: %s\n", SDL_GetError());
        return EXIT_NO_WINDOW;
    }
    SDL_Window* window = CoverScreen();
    SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (surface == nullptr) {
        std::fprintf(stderr, "torvak_floor_presenter: %s\n", SDL_GetError());
        return EXIT_NO_WINDOW;
    }
    SDL_UpdateWindowSurface(window);
    std::int64_t deadline = Now();
    Uint32 colour = 0;
    const int bands = surface->h / BAND_ROWS;
    for (std::int64_t frame = 0; frame < frames && !QuitAsked(); ++frame) {
        SDL_Rect band = {0, static_cast<int>(frame % bands) * BAND_ROWS, surface->w, BAND_ROWS};
        colour += COLOUR_STEP;
        SDL_FillRect(surface, &band, colour);
        SDL_UpdateWindowSurfaceRects(window, &band, 1);
        deadline += FRAME_NANOSECONDS;
        SleepUntil(deadline);
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
