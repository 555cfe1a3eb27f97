// A Windows helper of the Wine tests: a stand-in xinput1_4.dll whose pads are what a script says.
// The file named by TORVAK_PAD_SCRIPT holds a line for each slot: "-" for no pad, else the held
// buttons' XINPUT_GAMEPAD bits in hexadecimal and the left stick's sideways travel (-32768 to
// 32767). It is read again at every question, so a test changes the pads by rewriting it.
#include <windows.h>
#include <xinput.h>

#include <cstdio>
#include <cstdlib>

namespace {
constexpr int LINE_SIZE = 64;

// The slot's line, or false when there is none or it says no pad.
bool ReadSlot(DWORD slot, unsigned& buttons, int& stickX)
{
    const char* script = std::getenv("TORVAK_PAD_SCRIPT");
    FILE* file = script != nullptr ? std::fopen(script, "r") : nullptr;
    if (file == nullptr) {
        return false;
    }
    char line[LINE_SIZE] = "";
    bool found = false;
    for (DWORD at = 0; at <= slot && std::fgets(line, sizeof line, file) != nullptr; ++at) {
        found = at == slot && std::sscanf(line, "%x %d", &buttons, &stickX) == 2;
    }
    std::fclose(file);
    return found;
}
}  // namespace

extern "C" __declspec(dllexport) DWORD WINAPI XInputGetState(DWORD slot, XINPUT_STATE* state)
{
    static DWORD packet = 0;
    unsigned buttons = 0;
    int stickX = 0;
    if (state == nullptr || !ReadSlot(slot, buttons, stickX)) {
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    *state = {};
    state->dwPacketNumber = ++packet;
    state->Gamepad.wButtons = static_cast<WORD>(buttons);
    state->Gamepad.sThumbLX = static_cast<SHORT>(stickX);
    return ERROR_SUCCESS;
}
