// The Win32 host's answers to the stand-in (platform/host/host.h), each passed to the system's side
// (win32_host.h), and the system's events and pads back into the game's queue.
#include <bitset>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/gamepads.h"
#include "platform/host/host.h"
#include "platform/host/pausing.h"
#include "platform/host/pointer.h"
#include "platform/host/start_options.h"
#include "platform/standin/messages.h"
#include "platform/win32/win32_host.h"

namespace {
constexpr int VIRTUAL_KEYS = 256;

bool startWindowed = false;
pausing::State windowState;
// The keys whose press the game was given and whose release it was not, so that each can be let
// go when the focus leaves.
std::bitset<VIRTUAL_KEYS> keysDown;

// The pads as the last pump read them; a pad unplugged reads as all released.
gamepads::PadSlots pads = {};
static_assert(win32_host::PAD_SLOTS == gamepads::PAD_SLOTS, "one state for each XInput slot");

gamepads::PadState StateOf(const win32_host::PadReading& pad)
{
    gamepads::PadState state = {};
    state.held[static_cast<int>(gamepads::Button::DpadLeft)] = pad.dpadLeft;
    state.held[static_cast<int>(gamepads::Button::DpadRight)] = pad.dpadRight;
    state.held[static_cast<int>(gamepads::Button::A)] = pad.a;
    state.held[static_cast<int>(gamepads::Button::Start)] = pad.start;
    state.held[static_cast<int>(gamepads::Button::Back)] = pad.back;
    state.stickX = pad.stickX;
    return state;
}

// Away from the front every pad reads as let go: its held buttons are released to the game.
void ReadPads()
{
    if (!win32_host::InFront()) {
        gamepads::QueueButtonChanges(pads, {});
        return;
    }
    win32_host::PadReading readings[win32_host::PAD_SLOTS];
    win32_host::ReadPads(readings);
    gamepads::PadSlots now = {};
    for (int slot = 0; slot < win32_host::PAD_SLOTS; ++slot) {
        now[slot] = StateOf(readings[slot]);
    }
    gamepads::QueueButtonChanges(pads, now);
}

bool PadHolds(int virtualKey)
{
    for (const gamepads::PadState& pad : pads) {
        if (gamepads::Holds(pad, virtualKey)) {
            return true;
        }
    }
    return false;
}

void ReleaseKeysDown()
{
    for (int key = 0; key < VIRTUAL_KEYS; ++key) {
        if (keysDown[key]) {
            platform::QueueHostMessage(WM_KEYUP, static_cast<WPARAM>(key), 0);
        }
    }
    keysDown.reset();
}

void Tell(std::optional<WPARAM> activation)
{
    if (activation) {
        platform::QueueHostMessage(WM_ACTIVATE, *activation, 0);
    }
}

// The executable's bitmaps, read once: the stand-in keeps pointers into this table.
struct Resources {
    std::vector<win32_host::BitmapResource> found;
    std::vector<platform::LinkedResource> table;
};

const Resources& ReadResources()
{
    static const Resources resources = [] {
        Resources read{win32_host::BitmapResources(), {}};
        for (const win32_host::BitmapResource& bitmap : read.found) {
            read.table.push_back({bitmap.name.c_str(), bitmap.bits, bitmap.bits + bitmap.size});
        }
        return read;
    }();
    return resources;
}
}  // namespace

namespace win32_host {
void QueueMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    platform::QueueHostMessage(message, wParam, lParam);
}

void QueueKey(unsigned message, std::uintptr_t virtualKey, bool altHeld, bool repeated)
{
    const bool pressed = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    if (pausing::IsPauseKey(static_cast<int>(virtualKey))) {
        if (pressed && !repeated) {
            Tell(pausing::TogglePause(windowState));
        }
        return;
    }
    if (virtualKey < VIRTUAL_KEYS) {
        keysDown[virtualKey] = pressed;
    }
    platform::QueueHostMessage(message, virtualKey, altHeld ? KF_ALTDOWN_LPARAM : 0);
}

void NoteMinimised()
{
    Tell(pausing::NoteWindowChange(windowState, pausing::WindowChange::Minimised));
}

void NoteRestored()
{
    Tell(pausing::NoteWindowChange(windowState, pausing::WindowChange::Restored));
}

void NoteFocus(bool gained)
{
    // The system sends no release of a key let go in another program.
    if (!gained) {
        ReleaseKeysDown();
    }
    Tell(pausing::NoteWindowChange(windowState, gained ? pausing::WindowChange::FocusGained
                                                       : pausing::WindowChange::FocusLost));
}

void QueuePointerMessage()
{
    pointer::NoteMoved();
}
}  // namespace win32_host

namespace platform {
const HostAbilities HOST_ABILITIES = {true, true,
                                      "save the picture as a PNG in your Pictures folder", true};

void StartInWindow()
{
    startWindowed = true;
}
}  // namespace platform

namespace host {
std::span<const platform::LinkedResource> ModuleResources()
{
    return ReadResources().table;
}

bool OpenWindow(const char* title, int width, int height)
{
    windowState = {};
    keysDown.reset();
    return win32_host::OpenWindow(title, width, height, startWindowed);
}

void ShowWindow()
{
    win32_host::ShowWindow();
}

void DestroyWindow()
{
    win32_host::DestroyWindow();
}

void PumpEvents()
{
    win32_host::PumpEvents(pausing::GameWaits(windowState));
    ReadPads();
    if (windowState.paused) {
        win32_host::ShowPausedPicture();
    }
}

bool IsKeyDown(int virtualKey)
{
    if (pausing::IsPauseKey(virtualKey)) {
        return false;
    }
    return win32_host::IsKeyDown(virtualKey) || PadHolds(virtualKey);
}

void ShowPointer(bool visible)
{
    win32_host::ShowPointer(visible);
}

std::uint32_t Milliseconds()
{
    constexpr std::int64_t MILLISECONDS_PER_SECOND = 1000;
    static const std::int64_t perSecond = win32_host::TicksPerSecond();
    const std::int64_t ticks = win32_host::Ticks();
    // In two parts, so that a counter of many days at 10 MHz does not overflow.
    return static_cast<std::uint32_t>(ticks / perSecond * MILLISECONDS_PER_SECOND +
                                      ticks % perSecond * MILLISECONDS_PER_SECOND / perSecond);
}

void SleepMilliseconds(std::uint32_t milliseconds)
{
    win32_host::SleepMilliseconds(milliseconds);
}

void WriteDebugText(const char* text)
{
    win32_host::WriteDebugText(text);
}

void ShowMessageBox(const char* caption, const char* text)
{
    win32_host::ShowMessageBox(caption, text);
}
}  // namespace host
