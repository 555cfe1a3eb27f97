// The SDL host's events: keys, the window's own events and the pointer, turned into the
// messages and key states the game reads, and the pause key.
#include <optional>

#include "platform/host/host.h"
#include "platform/host/keys.h"
#include "platform/host/pausing.h"
#include "platform/host/pointer.h"
#include "platform/sdl/gamepads.h"
#include "platform/sdl/sdl_host.h"
#include "platform/standin/messages.h"

// The key table is keyed on USB HID usage codes, which SDL's scancodes are.
static_assert(SDL_SCANCODE_A == 0x04 && SDL_SCANCODE_0 == 0x27 && SDL_SCANCODE_F12 == 0x45 &&
              SDL_SCANCODE_UP == 0x52 && SDL_SCANCODE_KP_ENTER == 0x58 &&
              SDL_SCANCODE_RALT == 0xE6 && SDL_SCANCODE_PRINTSCREEN == keys::PRINT_SCREEN_USAGE);

namespace {
constexpr Uint32 MINIMISED_WAIT_MILLISECONDS = 5;

pausing::State windowState;

void Tell(std::optional<WPARAM> activation)
{
    if (activation) {
        platform::QueueHostMessage(WM_ACTIVATE, *activation, 0);
    }
}

void NoteWindowChange(pausing::WindowChange change)
{
    Tell(pausing::NoteWindowChange(windowState, change));
}

// The pause keys are the host's: their presses, repeats and releases never reach the game.
void TogglePause(const SDL_KeyboardEvent& key)
{
    if (key.type != SDL_KEYDOWN || key.repeat != 0) {
        return;
    }
    Tell(pausing::TogglePause(windowState));
}

// The host's own keys (Print Screen, pause) stay here; the rest go to the game.
void TranslateKey(const SDL_KeyboardEvent& key)
{
    const bool altHeld = (key.keysym.mod & KMOD_ALT) != 0;
    const bool pressed = key.type == SDL_KEYDOWN;
    if (pressed && altHeld && key.repeat == 0 && key.keysym.scancode == SDL_SCANCODE_RETURN) {
        sdl_host::ToggleFullScreen();
    }
    // The host's own key: the game never sees it.
    if (key.keysym.scancode == keys::PRINT_SCREEN_USAGE) {
        if (pressed && key.repeat == 0) {
            sdl_host::WantScreenshot(windowState.paused);
        }
        return;
    }
    const int virtualKey = keys::VirtualKeyForUsage(key.keysym.scancode);
    if (virtualKey == 0) {
        return;
    }
    if (pausing::IsPauseKey(virtualKey)) {
        TogglePause(key);
        return;
    }
    platform::QueueKeyMessage(virtualKey, pressed, altHeld);
}

void TranslateWindowEvent(const SDL_WindowEvent& event)
{
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE:
            platform::QueueHostMessage(WM_CLOSE, 0, 0);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            NoteWindowChange(pausing::WindowChange::Minimised);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            NoteWindowChange(pausing::WindowChange::Restored);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            NoteWindowChange(pausing::WindowChange::FocusGained);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Full screen, SDL minimises the window (SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS), but
            // without a window manager nothing does: the game pauses all the same.
            NoteWindowChange(sdl_host::IsFullScreen() ? pausing::WindowChange::Minimised
                                                      : pausing::WindowChange::FocusLost);
            break;
        case SDL_WINDOWEVENT_ENTER:
            pointer::NoteMoved();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            sdl_host::ForgetShownPicture();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            sdl_host::NoteSizeChanged();
            break;
        default:
            break;
    }
}

void TranslateEvent(const SDL_Event& event)
{
    if (sdlpads::HandleEvent(event)) {
        return;
    }
    if (const auto size = sdl_host::ScreenResized(event)) {
        sdl_host::FollowScreen(*size);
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
            pointer::NoteMoved();
            break;
        case SDL_QUIT:
            platform::QueueHostMessage(WM_CLOSE, 0, 0);
            break;
        default:
            break;
    }
}
}  // namespace

namespace sdl_host {
void StartEvents()
{
    windowState = {};
}
}  // namespace sdl_host

namespace host {
void PumpEvents()
{
    if (sdl_host::Window() == nullptr) {
        return;
    }
    SDL_Event event;
    // A minimised or paused game has nothing to draw: waiting here keeps it from holding a core
    // busy.
    const bool waits = pausing::GameWaits(windowState);
    int waiting =
        waits ? SDL_WaitEventTimeout(&event, MINIMISED_WAIT_MILLISECONDS) : SDL_PollEvent(&event);
    while (waiting != 0) {
        TranslateEvent(event);
        waiting = SDL_PollEvent(&event);
    }
    // No frame comes while paused or minimised: the host shows the picture itself, dimmed (a
    // window that nobody minimised, without a window manager, stays in sight).
    if (pausing::GameWaits(windowState)) {
        sdl_host::ShowPausedPicture();
    }
}

bool IsKeyDown(int virtualKey)
{
    if (sdl_host::Window() == nullptr || pausing::IsPauseKey(virtualKey)) {
        return false;
    }
    // The states as the last look at the events left them: the game looks at its messages just
    // before each frame, and a look at the X connection for each key asked, several a frame, cost
    // more than drawing what the frame changed.
    int scancodeCount = 0;
    const Uint8* state = SDL_GetKeyboardState(&scancodeCount);
    return keys::AnyUsageHeld(virtualKey, {state, static_cast<std::size_t>(scancodeCount)}) ||
           sdlpads::Holds(virtualKey);
}

void ShowPointer(bool visible)
{
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}
}  // namespace host
