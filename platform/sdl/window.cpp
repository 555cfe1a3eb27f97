// The SDL host's window: opening it on the session's display (or saying plainly why not), full
// screen and back, showing and closing it, and the message box over it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/host.h"
#include "platform/host/layout.h"
#include "platform/host/start_options.h"
#include "platform/sdl/desktop_identity.h"
#include "platform/sdl/gamepads.h"
#include "platform/sdl/sdl_host.h"

namespace {
constexpr int FIRST_DISPLAY = 0;
constexpr const char* X_VARIABLE = "DISPLAY";
constexpr const char* WAYLAND_VARIABLE = "WAYLAND_DISPLAY";
constexpr const char* NO_DISPLAY = "TORVAK: no display to show the game on";
constexpr const char* SOFTWARE_RASTERISER_THREADS = "LP_NUM_THREADS";
constexpr const char* DRAW_ON_THE_CALLING_THREAD = "0";

SDL_Window* window = nullptr;
// The size CreateWindowExA asked for: the window's size when it is not full screen.
int windowedWidth = 0;
int windowedHeight = 0;
bool startWindowed = false;
// Full screen is asked for once the first frame shows: without a window manager SDL waits about
// 100 ms for an answer that never comes, and the player would look at nothing meanwhile.
bool fullScreenPending = false;

// The first display's place and size: SDL 2 reads them once, so a change of the screen's size
// comes through FollowScreen.
SDL_Rect screenBounds = {};

void ReadScreenBounds()
{
    if (SDL_GetDisplayBounds(FIRST_DISPLAY, &screenBounds) != 0) {
        screenBounds = {0, 0, windowedWidth, windowedHeight};
    }
}

bool WantsFullScreen()
{
    return fullScreenPending || sdl_host::IsFullScreen();
}

// Without a window manager SDL's desktop full screen only marks the window; its size and place
// are ours to give.
void CoverDesktop()
{
    // SDL waits up to 100 ms for a move or resize to show, so one that changes nothing costs
    // the first frame that long.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &width, &height);
    if (x != screenBounds.x || y != screenBounds.y) {
        SDL_SetWindowPosition(window, screenBounds.x, screenBounds.y);
    }
    if (width != screenBounds.w || height != screenBounds.h) {
        SDL_SetWindowSize(window, screenBounds.w, screenBounds.h);
    }
}

// The window's place: CreateWindowExA's size, shrunk in its own shape where the screen is
// smaller, centred on the screen.
SDL_Rect WindowedPlace()
{
    layout::Place place = {(screenBounds.w - windowedWidth) / 2,
                           (screenBounds.h - windowedHeight) / 2, windowedWidth, windowedHeight};
    if (windowedWidth > screenBounds.w || windowedHeight > screenBounds.h) {
        place = layout::FitPicture(screenBounds.w, screenBounds.h, windowedWidth, windowedHeight);
    }
    return {screenBounds.x + place.x, screenBounds.y + place.y, place.width, place.height};
}

// The session's display, as its variable names it; null when unset or empty.
const char* SessionVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// SDL tries every driver it has, and those whose display is not there print lines of their own
// (Wayland's about XDG_RUNTIME_DIR, say) or draw nowhere: it is given only the displays the
// session names.
const char* SessionDrivers(const char* xDisplay, const char* waylandDisplay)
{
    if (xDisplay != nullptr && waylandDisplay != nullptr) {
        return "x11,wayland";
    }
    return xDisplay != nullptr ? "x11" : "wayland";
}

// True when DISPLAY (host:number.screen) names a screen other than the X server's first.
bool NamesLaterScreen(const char* xDisplay)
{
    const char* number = std::strrchr(xDisplay, ':');
    const char* screenPart = number != nullptr ? std::strchr(number, '.') : nullptr;
    return screenPart != nullptr && std::atoi(screenPart + 1) != 0;
}

// One line saying which display was tried and that it was not there.
void ReportNoDisplay(const char* xDisplay, const char* waylandDisplay)
{
    std::string tried;
    if (xDisplay != nullptr) {
        tried = std::string("the X server at ") + X_VARIABLE + "=" + xDisplay;
    }
    if (waylandDisplay != nullptr) {
        tried += std::string(tried.empty() ? "" : " and ") + "the Wayland compositor at " +
                 WAYLAND_VARIABLE + "=" + waylandDisplay;
    }
    std::fprintf(stderr, "%s: %s refused or did not answer\n", NO_DISPLAY, tried.c_str());
}

// SDL's video stays up once started: starting it again after a quit can fail to reach the X
// server.
bool StartVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        return true;
    }
    const char* xDisplay = SessionVariable(X_VARIABLE);
    const char* waylandDisplay = SessionVariable(WAYLAND_VARIABLE);
    // A driver the player named is tried as it is.
    const bool driverNamed = std::getenv(SDL_HINT_VIDEODRIVER) != nullptr;
    if (!driverNamed) {
        if (xDisplay == nullptr && waylandDisplay == nullptr) {
            std::fprintf(stderr, "%s: neither %s nor %s is set\n", NO_DISPLAY, X_VARIABLE,
                         WAYLAND_VARIABLE);
            return false;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, SessionDrivers(xDisplay, waylandDisplay));
    }
    // SDL 2 lists the monitors of every X screen through XRandR and opens on the first screen's;
    // without XRandR it has the screen DISPLAY names, whole.
    if (xDisplay != nullptr && NamesLaterScreen(xDisplay)) {
        SDL_SetHint(SDL_HINT_VIDEO_X11_XRANDR, "0");
    }
    if (SDL_Init(SDL_INIT_VIDEO) == 0) {
        return true;
    }
    if (driverNamed) {
        std::fprintf(stderr, "TORVAK: %s\n", SDL_GetError());
    } else {
        ReportNoDisplay(xDisplay, waylandDisplay);
    }
    return false;
}

SDL_Window* OpenWindowed(const char* title)
{
    const SDL_Rect place = WindowedPlace();
    return SDL_CreateWindow(title, place.x, place.y, place.w, place.h,
                            SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
}

// Borderless at the desktop's size until full screen is asked for, so the first frames already
// look full screen.
SDL_Window* OpenCoveringDesktop(const char* title)
{
    return SDL_CreateWindow(title, screenBounds.x, screenBounds.y, screenBounds.w, screenBounds.h,
                            SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE);
}
}  // namespace

namespace sdl_host {
SDL_Window* Window()
{
    return window;
}

bool IsFullScreen()
{
    return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void ToggleFullScreen()
{
    if (WantsFullScreen()) {
        fullScreenPending = false;
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowBordered(window, SDL_TRUE);
        const SDL_Rect place = WindowedPlace();
        SDL_SetWindowSize(window, place.w, place.h);
        SDL_SetWindowPosition(window, place.x, place.y);
    } else {
        CoverDesktop();
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    RepaintWhole();
}

void FollowScreen(const ScreenSize& size)
{
    // With more than one monitor the root window spans them all, and SDL's display is one.
    if (SDL_GetNumVideoDisplays() != 1) {
        return;
    }
    screenBounds = {0, 0, size.width, size.height};
    if (WantsFullScreen()) {
        CoverOnX(size);
    }
}

void EnterPendingFullScreen()
{
    if (fullScreenPending && window != nullptr) {
        fullScreenPending = false;
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        CoverDesktop();
    }
}
}  // namespace sdl_host

namespace platform {
const HostAbilities HOST_ABILITIES = {true, true,
                                      "save the picture as a PNG in your pictures folder", true};

void StartInWindow()
{
    startWindowed = true;
}
}  // namespace platform

namespace host {
bool OpenWindow(const char* title, int width, int height)
{
    windowedWidth = width;
    windowedHeight = height;
    // Where only a software rasteriser exists, writing the window's own pixels costs the least.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Where the picture goes through SDL's renderer (Wayland's windows have OpenGL from the
    // start), Mesa's software rasteriser hands each frame to a thread per core, and for one
    // texture those hand-offs cost three times the drawing itself. Read when the window is made;
    // a player's own setting wins.
    setenv(SOFTWARE_RASTERISER_THREADS, DRAW_ON_THE_CALLING_THREAD, 0);
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "1");
    // The window's close button is the game's to handle, like any other close request.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    desktop::NameWindowClass();
    if (!StartVideo()) {
        return false;
    }
    sdlpads::Start();
    ReadScreenBounds();
    window = startWindowed ? OpenWindowed(title) : OpenCoveringDesktop(title);
    if (window == nullptr) {
        std::fprintf(stderr, "TORVAK: %s\n", SDL_GetError());
        return false;
    }
    desktop::GiveWindowIcon(window);
    // The renderer may make the X window anew, so the screen is watched for the one that stays.
    sdl_host::ChooseCanvas();
    sdl_host::WatchScreen(window);
    sdl_host::StartEvents();
    fullScreenPending = !startWindowed;
    return true;
}

void ShowWindow()
{
    if (window == nullptr) {
        return;
    }
    SDL_ShowWindow(window);
    if (WantsFullScreen()) {
        CoverDesktop();
    }
    SDL_RaiseWindow(window);
    // Without a window manager nobody else gives the window the keyboard.
    SDL_SetWindowInputFocus(window);
}

void DestroyWindow()
{
    if (window == nullptr) {
        return;
    }
    sdl_host::FreeScreen();
    SDL_DestroyWindow(window);
    window = nullptr;
}

void ShowMessageBox(const char* caption, const char* text)
{
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption, text, window) != 0) {
        std::fprintf(stderr, "%s: %s\n", caption, text);
    }
}
}  // namespace host
