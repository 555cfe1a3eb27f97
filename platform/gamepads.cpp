// Game controllers for the SDL host: pads opened as they come, their inputs read as keys.
#include "platform/gamepads.h"

#include <algorithm>
#include <vector>

#include "platform/messages.h"

namespace gamepads {
namespace {
// About a quarter of the stick's travel, so a resting stick that drifts moves nothing.
constexpr int STICK_DEAD_ZONE = SDL_JOYSTICK_AXIS_MAX / 4;

struct ButtonKey {
    SDL_GameControllerButton button;
    int virtualKey;
};
// Several buttons may share a key, as A and Start do. KeyForButton searches by button and PadHolds
// by key, so both read this one table.
constexpr ButtonKey BUTTON_KEYS[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, VK_LEFT}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, VK_RIGHT},
    {SDL_CONTROLLER_BUTTON_A, VK_SPACE},        {SDL_CONTROLLER_BUTTON_START, VK_SPACE},
    {SDL_CONTROLLER_BUTTON_BACK, VK_ESCAPE},
};

// Each entry is a handle from SDL_GameControllerOpen, held until Close gives it back.
std::vector<SDL_GameController*> pads;

int KeyForButton(Uint8 button)
{
    for (const ButtonKey& mapping : BUTTON_KEYS) {
        if (mapping.button == button) {
            return mapping.virtualKey;
        }
    }
    // 0 stands for no key; QueueButtonKey drops such buttons.
    return 0;
}

bool StickHolds(SDL_GameController* pad, int virtualKey)
{
    // Left is negative. The dead zone is 32767 / 4 = 8191, so -8192 holds VK_LEFT and -8191 does
    // not. The stick queues no key messages; it shows only through Holds.
    const int x = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    return (virtualKey == VK_LEFT && x < -STICK_DEAD_ZONE) ||
           (virtualKey == VK_RIGHT && x > STICK_DEAD_ZONE);
}

bool PadHolds(SDL_GameController* pad, int virtualKey)
{
    // Every button mapped to the key is tried, so VK_SPACE is held while either A or Start is
    // down.
    for (const ButtonKey& mapping : BUTTON_KEYS) {
        if (mapping.virtualKey == virtualKey &&
            SDL_GameControllerGetButton(pad, mapping.button) != 0) {
            return true;
        }
    }
    return StickHolds(pad, virtualKey);
}

void Open(int deviceIndex)
{
    SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
    if (pad != nullptr) {
        pads.push_back(pad);
    }
}

// Closing the pad is what releases its inputs: Holds no longer sees it.
void Close(SDL_JoystickID instance)
{
    // Removal names the pad by instance id, so each open pad is asked for its own. A device that
    // was never opened matches none and changes nothing.
    auto gone = std::find_if(pads.begin(), pads.end(), [&](SDL_GameController* pad) {
        return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == instance;
    });
    if (gone != pads.end()) {
        SDL_GameControllerClose(*gone);
        pads.erase(gone);
    }
}

void QueueButtonKey(const SDL_ControllerButtonEvent& event)
{
    const int virtualKey = KeyForButton(event.button);
    if (virtualKey != 0) {
        platform::QueueHostMessage(event.state == SDL_PRESSED ? WM_KEYDOWN : WM_KEYUP,
                                   static_cast<WPARAM>(virtualKey), 0);
    }
}
}  // namespace

void Start()
{
    // The subsystem is started only if nothing has started it yet, so a repeated call has no
    // further effect.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) {
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
}

bool HandleEvent(const SDL_Event& event)
{
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            // SDL puts a device index in this field when a pad is added, but an instance id when
            // one is removed. The two are not interchangeable, hence the different lookups in Open
            // and Close.
            Open(event.cdevice.which);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            Close(event.cdevice.which);
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            QueueButtonKey(event.cbutton);
            return true;
        default:
            return false;
    }
}

bool Holds(int virtualKey)
{
    // Reads the pads' present state rather than the queued messages; with no pad open the answer
    // is false.
    return std::any_of(pads.begin(), pads.end(),
                       [&](SDL_GameController* pad) { return PadHolds(pad, virtualKey); });
}
}  // namespace gamepads
