// The Win32 host's pads through XInput, loaded when the program first asks: a system without its
// DLL simply has no pads.
#include <xinput.h>

#include "platform/win32/system_window.h"
#include "platform/win32/win32_host.h"

namespace {
// The newest first; 9.1.0 is on every Windows since Vista. From System32 only: a DLL of that name
// beside the program is not the system's.
constexpr const wchar_t* XINPUT_LIBRARIES[] = {L"xinput1_4.dll", L"xinput9_1_0.dll"};
constexpr float STICK_TRAVEL = 32767.0f;
// Asking an empty slot costs the system far more than a pad that is there, so empty slots are
// looked at again only this often.
constexpr DWORD EMPTY_SLOT_WAIT_MILLISECONDS = 1000;

using GetStateCall = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);

GetStateCall getState = nullptr;
bool loaded = false;
DWORD emptySlotsAskedAt = 0;
bool slotEmpty[win32_host::PAD_SLOTS] = {};

void Load()
{
    loaded = true;
    for (const wchar_t* name : XINPUT_LIBRARIES) {
        HMODULE library = win32_host::LoadSystemLibrary(name);
        if (library != nullptr) {
            getState = win32_host::As<GetStateCall>(GetProcAddress(library, "XInputGetState"));
            if (getState != nullptr) {
                return;
            }
        }
    }
}

win32_host::PadReading Read(const XINPUT_GAMEPAD& pad)
{
    const WORD buttons = pad.wButtons;
    return {
        (buttons & XINPUT_GAMEPAD_DPAD_LEFT) != 0, (buttons & XINPUT_GAMEPAD_DPAD_RIGHT) != 0,
        (buttons & XINPUT_GAMEPAD_A) != 0,         (buttons & XINPUT_GAMEPAD_START) != 0,
        (buttons & XINPUT_GAMEPAD_BACK) != 0,      static_cast<float>(pad.sThumbLX) / STICK_TRAVEL};
}
}  // namespace

namespace win32_host {
bool PadsConnected()
{
    if (getState == nullptr) {
        return false;
    }
    for (bool empty : slotEmpty) {
        if (!empty) {
            return true;
        }
    }
    return false;
}

void ReadPads(PadReading (&pads)[PAD_SLOTS])
{
    if (!loaded) {
        Load();
    }
    const DWORD now = GetTickCount();
    const bool askEmpty = now - emptySlotsAskedAt >= EMPTY_SLOT_WAIT_MILLISECONDS;
    if (askEmpty) {
        emptySlotsAskedAt = now;
    }
    for (DWORD slot = 0; slot < PAD_SLOTS; ++slot) {
        pads[slot] = {};
        if (getState == nullptr || (slotEmpty[slot] && !askEmpty)) {
            continue;
        }
        XINPUT_STATE state = {};
        slotEmpty[slot] = getState(slot, &state) != ERROR_SUCCESS;
        if (!slotEmpty[slot]) {
            pads[slot] = Read(state.Gamepad);
        }
    }
}
}  // namespace win32_host
