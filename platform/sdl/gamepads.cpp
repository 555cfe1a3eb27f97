// Game controllers for the SDL host: pads opened as they come, their state read for the mapping.
#include "platform/sdl/gamepads.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/host/gamepads.h"
#include "platform/standin/messages.h"

namespace sdlpads {
namespace {
// Feeds game controllers into the game's key handling by two routes that share one button table.
// Button events become queued key messages as they arrive, while Holds reads the current buttons
// and left stick of the open pads on request. The pad list owns the SDL handles: an added-device
// event opens one and a removed-device event closes it.
struct ButtonOf {
    SDL_GameControllerButton sdlButton;
    gamepads::Button button;
};
// Buttons missing from this table queue no key and are never marked as held.
constexpr ButtonOf BUTTONS[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, gamepads::Button::DpadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, gamepads::Button::DpadRight},
    {SDL_CONTROLLER_BUTTON_A, gamepads::Button::A},
    {SDL_CONTROLLER_BUTTON_START, gamepads::Button::Start},
    {SDL_CONTROLLER_BUTTON_BACK, gamepads::Button::Back},
};

std::vector<SDL_GameController*> pads;

std::optional<gamepads::Button> ButtonFor(Uint8 sdlButton)
{
    for (const ButtonOf& mapping : BUTTONS) {
        if (mapping.sdlButton == sdlButton) {
            return mapping.button;
        }
    }
    return std::nullopt;
}

gamepads::PadState ReadPad(SDL_GameController* pad)
{
    gamepads::PadState state{};
    for (const ButtonOf& mapping : BUTTONS) {
        state.held[static_cast<int>(mapping.button)] =
            SDL_GameControllerGetButton(pad, mapping.sdlButton) != 0;
    }
    // The axis runs from -32768 to 32767, so 16384 gives about 0.5 and full left falls just below
    // -1.
    state.stickX = static_cast<float>(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX)) /
                   SDL_JOYSTICK_AXIS_MAX;
    return state;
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
    // Removal names a pad by its instance id, not by the device index used to open it, so each
    // open pad is asked for its id.
    auto gone = std::find_if(pads.begin(), pads.end(), [&](SDL_GameController* pad) {
        return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == instance;
    });
    // A removal that matches no open pad is ignored. The handle is closed before the erase, which
    // invalidates the iterator.
    if (gone != pads.end()) {
        SDL_GameControllerClose(*gone);
        pads.erase(gone);
    }
}

void QueueButtonKey(const SDL_ControllerButtonEvent& event)
{
    const std::optional<gamepads::Button> button = ButtonFor(event.button);
    if (button) {
        const gamepads::KeyMessage key = gamepads::MessageFor(*button, event.state == SDL_PRESSED);
        platform::QueueHostMessage(key.message, key.virtualKey, 0);
    }
}
}  // namespace

void Start()
{
    // SDL counts subsystem starts, so a layer that is already running is not started again.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) {
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
}

bool HandleEvent(const SDL_Event& event)
{
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            Open(event.cdevice.which);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            Close(event.cdevice.which);
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            // Returns true even for an unmapped button: the event belongs to a pad, so the caller
            // need not look at it further.
            QueueButtonKey(event.cbutton);
            return true;
        default:
            return false;
    }
}

bool Holds(int virtualKey)
{
    // Each open pad is read afresh and the search stops at the first match; with no pads the
    // answer is false.
    return std::any_of(pads.begin(), pads.end(), [&](SDL_GameController* pad) {
        return gamepads::Holds(ReadPad(pad), virtualKey);
    });
}
}  // namespace sdlpads
