// The SDL host: the real window and its events, keys, clocks, the message box, and the picture
// on the real screen, paced at 60 frames a second.
#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/gamepads.h"
#include "platform/host.h"
#include "platform/messages.h"
#include "platform/picture.h"
#include "platform/screenshot.h"
#include "platform/sdl/desktop_identity.h"
#include "platform/start_options.h"

namespace {
constexpr Uint32 MINIMISED_WAIT_MILLISECONDS = 5;
constexpr Uint8 BORDER_RED = 0;
constexpr Uint8 BORDER_GREEN = 0;
constexpr Uint8 BORDER_BLUE = 0;
constexpr std::int64_t NANOSECONDS_PER_SECOND = 1'000'000'000;
constexpr std::int64_t NANOSECONDS_PER_MILLISECOND = 1'000'000;
constexpr std::int64_t FRAMES_PER_SECOND = 60;
constexpr std::int64_t FRAME_NANOSECONDS = NANOSECONDS_PER_SECOND / FRAMES_PER_SECOND;
constexpr int FIRST_DISPLAY = 0;

SDL_Window* window = nullptr;
// The size CreateWindowExA asked for: the window's size when it is not full screen.
int windowedWidth = 0;
int windowedHeight = 0;
bool minimised = false;
bool startWindowed = false;
// Full screen is asked for once the first frame shows: without a window manager SDL waits about
// 100 ms for an answer that never comes, and the player would look at nothing meanwhile.
bool fullScreenPending = false;
// Print Screen is served by the next flip, which has the frame's picture and palette at hand.
bool screenshotWanted = false;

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

// The frame slots: start of the current run of slots and how many have passed since.
std::int64_t paceStart = 0;
std::int64_t slotsSincePaceStart = 0;
bool pacing = false;

std::int64_t MonotonicNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * NANOSECONDS_PER_SECOND + now.tv_nsec;
}

int VirtualKeyFor(SDL_Scancode scancode)
{
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        return 'A' + (scancode - SDL_SCANCODE_A);
    }
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
        return '1' + (scancode - SDL_SCANCODE_1);
    }
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
        return VK_F1 + (scancode - SDL_SCANCODE_F1);
    }
    switch (scancode) {
        case SDL_SCANCODE_0:
            return '0';
        case SDL_SCANCODE_ESCAPE:
            return VK_ESCAPE;
        case SDL_SCANCODE_SPACE:
            return VK_SPACE;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return VK_RETURN;
        case SDL_SCANCODE_TAB:
            return VK_TAB;
        case SDL_SCANCODE_BACKSPACE:
            return VK_BACK;
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT:
            return VK_SHIFT;
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL:
            return VK_CONTROL;
        case SDL_SCANCODE_LALT:
        case SDL_SCANCODE_RALT:
            return VK_MENU;
        case SDL_SCANCODE_LEFT:
            return VK_LEFT;
        case SDL_SCANCODE_UP:
            return VK_UP;
        case SDL_SCANCODE_RIGHT:
            return VK_RIGHT;
        case SDL_SCANCODE_DOWN:
            return VK_DOWN;
        default:
            return 0;
    }
}

bool IsFullScreen()
{
    return fullScreenPending || (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

// Without a window manager SDL's desktop full screen only marks the window; its size and place
// are ours to give.
void CoverDesktop()
{
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(SDL_GetWindowDisplayIndex(window), &desktop) != 0) {
        return;
    }
    // SDL waits up to 100 ms for a move or resize to show, so one that changes nothing costs
    // the first frame that long.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &width, &height);
    if (x != 0 || y != 0) {
        SDL_SetWindowPosition(window, 0, 0);
    }
    if (width != desktop.w || height != desktop.h) {
        SDL_SetWindowSize(window, desktop.w, desktop.h);
    }
}

void ToggleFullScreen()
{
    if (IsFullScreen()) {
        fullScreenPending = false;
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowBordered(window, SDL_TRUE);
        SDL_SetWindowSize(window, windowedWidth, windowedHeight);
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    } else {
        CoverDesktop();
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    screen.repaintWhole = true;
}

void QueueActivation(WORD state, bool nowMinimised)
{
    minimised = nowMinimised;
    platform::QueueHostMessage(WM_ACTIVATE, state | (nowMinimised ? platform::MINIMISED_FLAG : 0),
                               0);
}

void QueueCursorMessage()
{
    if (!platform::CursorMessageWaiting()) {
        platform::QueueHostMessage(WM_SETCURSOR, 0, 0);
    }
}

// Keys pressed with Alt are system keys, so the default handling sees Alt+F4.
void TranslateKey(const SDL_KeyboardEvent& key)
{
    const bool altHeld = (key.keysym.mod & KMOD_ALT) != 0;
    const bool pressed = key.type == SDL_KEYDOWN;
    if (pressed && altHeld && key.repeat == 0 && key.keysym.scancode == SDL_SCANCODE_RETURN) {
        ToggleFullScreen();
    }
    // The host's own key: the game never sees it.
    if (key.keysym.scancode == SDL_SCANCODE_PRINTSCREEN) {
        screenshotWanted = screenshotWanted || (pressed && key.repeat == 0);
        return;
    }
    const int virtualKey = VirtualKeyFor(key.keysym.scancode);
    if (virtualKey == 0) {
        return;
    }
    const UINT message =
        pressed ? (altHeld ? WM_SYSKEYDOWN : WM_KEYDOWN) : (altHeld ? WM_SYSKEYUP : WM_KEYUP);
    platform::QueueHostMessage(message, static_cast<WPARAM>(virtualKey),
                               altHeld ? KF_ALTDOWN_LPARAM : 0);
}

void TranslateWindowEvent(const SDL_WindowEvent& event)
{
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE:
            platform::QueueHostMessage(WM_CLOSE, 0, 0);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            QueueActivation(WA_INACTIVE, true);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            if (minimised) {
                QueueActivation(WA_ACTIVE, false);
            }
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            QueueActivation(WA_ACTIVE, false);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (!minimised) {
                QueueActivation(WA_INACTIVE, false);
            }
            break;
        case SDL_WINDOWEVENT_ENTER:
            QueueCursorMessage();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            screen.repaintWhole = true;
            platform::ForgetDrawnPicture(screen.view);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            screen.sizeChanged = true;
            break;
        default:
            break;
    }
}

void TranslateEvent(const SDL_Event& event)
{
    if (gamepads::HandleEvent(event)) {
        return;
    }
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            TranslateKey(event.key);
            break;
        case SDL_WINDOWEVENT:
            TranslateWindowEvent(event.window);
            break;
        case SDL_MOUSEMOTION:
            QueueCursorMessage();
            break;
        case SDL_QUIT:
            platform::QueueHostMessage(WM_CLOSE, 0, 0);
            break;
        default:
            break;
    }
}

void FreeScreenBuffers()
{
    SDL_FreeSurface(screen.composed);
    screen = Screen{};
}

bool IsXrgb(const SDL_PixelFormat* format)
{
    return format->BytesPerPixel == sizeof(std::uint32_t) && format->Rmask == 0x00FF0000u &&
           format->Gmask == 0x0000FF00u && format->Bmask == 0x000000FFu;
}

// The largest rectangle of the picture's shape that fits, centred; whole pixels first, a smooth
// stretch for the rest, and below the picture's own size the stretch alone shrinks it.
void PlacePicture(int width, int height)
{
    const int fittedWidth = std::min(width, height * screen.pictureWidth / screen.pictureHeight);
    const int fittedHeight = fittedWidth * screen.pictureHeight / screen.pictureWidth;
    screen.picture = {(width - fittedWidth) / 2, (height - fittedHeight) / 2, fittedWidth,
                      fittedHeight};
    platform::SizePictureView(screen.view, screen.pictureWidth, screen.pictureHeight,
                              std::max(1, fittedWidth), std::max(1, fittedHeight));
}

SDL_Surface* Target()
{
    return screen.composed != nullptr ? screen.composed : screen.surface;
}

// A new window surface or picture size: new places, new buffers, and black borders drawn once.
void LayOut(SDL_Surface* surface, const platform::Picture& picture)
{
    FreeScreenBuffers();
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

// An absolute deadline per slot, computed from the start of the run so no rounding adds up.
// More than a frame late, a new run starts now.
void WaitForFrameSlot()
{
    const std::int64_t now = MonotonicNanoseconds();
    ++slotsSincePaceStart;
    const std::int64_t deadline =
        paceStart + slotsSincePaceStart * NANOSECONDS_PER_SECOND / FRAMES_PER_SECOND;
    if (!pacing || now - deadline > FRAME_NANOSECONDS) {
        paceStart = now;
        slotsSincePaceStart = 0;
        pacing = true;
        return;
    }
    const timespec wake = {static_cast<std::time_t>(deadline / NANOSECONDS_PER_SECOND),
                           static_cast<long>(deadline % NANOSECONDS_PER_SECOND)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
}

void ShowDrawnPicture()
{
    if (screen.repaintWhole) {
        SDL_UpdateWindowSurface(window);
        screen.repaintWhole = false;
    } else if (!screen.changed.empty()) {
        SDL_UpdateWindowSurfaceRects(window, screen.changed.data(),
                                     static_cast<int>(screen.changed.size()));
    }
}
// SDL falls back to drivers that draw nowhere when no display answers; a player would see
// nothing, so only a driver asked for by name may be one of those.
bool HasRealDisplay()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    bool drawsNowhere = driver == nullptr || std::strcmp(driver, "offscreen") == 0 ||
                        std::strcmp(driver, "dummy") == 0;
    return !drawsNowhere || SDL_getenv("SDL_VIDEODRIVER") != nullptr;
}

SDL_Window* OpenWindowed(const char* title)
{
    return SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowedWidth,
                            windowedHeight, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
}

// Borderless at the desktop's size until full screen is asked for, so the first frames already
// look full screen.
SDL_Window* OpenCoveringDesktop(const char* title)
{
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(FIRST_DISPLAY, &desktop) != 0) {
        desktop.w = windowedWidth;
        desktop.h = windowedHeight;
    }
    return SDL_CreateWindow(title, 0, 0, desktop.w, desktop.h,
                            SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE);
}
}  // namespace

namespace platform {
void StartInWindow()
{
    startWindowed = true;
}
}  // namespace platform

namespace host {
bool MadeFailure(FailurePoint, const IDirectDrawSurface7*, HRESULT*)
{
    return false;
}

std::span<const platform::LinkedResource> ModuleResources()
{
    return {platform::LINKED_RESOURCES, platform::LINKED_RESOURCE_COUNT};
}

bool OpenWindow(const char* title, int width, int height)
{
    windowedWidth = width;
    windowedHeight = height;
    // Where only a software rasteriser exists, writing the window's own pixels costs the least.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "1");
    // The window's close button is the game's to handle, like any other close request.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    desktop::NameWindowClass();
    // SDL's video stays up once started: starting it again after a quit can fail to reach the
    // X server.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "TORVAK: %s\n", SDL_GetError());
        return false;
    }
    gamepads::Start();
    if (!HasRealDisplay()) {
        std::fprintf(stderr, "TORVAK: no display to show the game on (is DISPLAY set?)\n");
        return false;
    }
    window = startWindowed ? OpenWindowed(title) : OpenCoveringDesktop(title);
    if (window == nullptr) {
        std::fprintf(stderr, "TORVAK: %s\n", SDL_GetError());
        return false;
    }
    desktop::GiveWindowIcon(window);
    minimised = false;
    fullScreenPending = !startWindowed;
    return true;
}

void ShowWindow()
{
    if (window == nullptr) {
        return;
    }
    SDL_ShowWindow(window);
    if (IsFullScreen()) {
        CoverDesktop();
    }
    SDL_RaiseWindow(window);
    // Without a window manager nobody else gives the window the keyboard.
    SDL_SetWindowInputFocus(window);
}

void CloseWindow()
{
    if (window == nullptr) {
        return;
    }
    FreeScreenBuffers();
    SDL_DestroyWindow(window);
    window = nullptr;
    minimised = false;
}

void PumpEvents()
{
    if (window == nullptr) {
        return;
    }
    SDL_Event event;
    // A minimised game has nothing to draw: waiting here keeps it from holding a core busy.
    int waiting = minimised ? SDL_WaitEventTimeout(&event, MINIMISED_WAIT_MILLISECONDS)
                            : SDL_PollEvent(&event);
    while (waiting != 0) {
        TranslateEvent(event);
        waiting = SDL_PollEvent(&event);
    }
}

bool IsKeyDown(int virtualKey)
{
    if (window == nullptr) {
        return false;
    }
    SDL_PumpEvents();
    int scancodeCount = 0;
    const Uint8* state = SDL_GetKeyboardState(&scancodeCount);
    for (int scancode = 0; scancode < scancodeCount; ++scancode) {
        if (state[scancode] != 0 &&
            VirtualKeyFor(static_cast<SDL_Scancode>(scancode)) == virtualKey) {
            return true;
        }
    }
    return gamepads::Holds(virtualKey);
}

void ShowPointer(bool visible)
{
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

std::uint32_t Milliseconds()
{
    return static_cast<std::uint32_t>(MonotonicNanoseconds() / NANOSECONDS_PER_MILLISECOND);
}

void SleepMilliseconds(std::uint32_t milliseconds)
{
    SDL_Delay(milliseconds);
}

std::int64_t CalendarSeconds()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

void WriteDebugText(const char* text)
{
    std::fputs(text, stderr);
}

void ShowMessageBox(const char* caption, const char* text)
{
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption, text, window) != 0) {
        std::fprintf(stderr, "%s: %s\n", caption, text);
    }
}

void PresentPicture(const BYTE* pixels, int width, int height, int pitch,
                    const PALETTEENTRY* palette)
{
    const platform::Picture picture = {pixels, width, height, pitch};
    // Shown first, then the wait: the flip returns on its slot, however long the window system
    // took to take the picture.
    SDL_Surface* surface = window == nullptr ? nullptr : SDL_GetWindowSurface(window);
    if (surface != nullptr) {
        if (screen.sizeChanged || surface != screen.surface || surface->w != screen.width ||
            surface->h != screen.height || width != screen.pictureWidth ||
            height != screen.pictureHeight) {
            LayOut(surface, picture);
        }
        screen.changed.clear();
        if (screen.ready) {
            DrawFrame(picture, palette);
        }
        ShowDrawnPicture();
    }
    if (screenshotWanted) {
        screenshotWanted = false;
        screenshot::Save(picture, palette);
    }
    if (fullScreenPending && window != nullptr) {
        fullScreenPending = false;
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        CoverDesktop();
    }
    WaitForFrameSlot();
}
}  // namespace host
