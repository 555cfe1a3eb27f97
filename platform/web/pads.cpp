// The browser host's gamepads: the browser's pads with the standard mapping, read into the
// shared mapping's pad states.
#include <algorithm>
#include <array>
#include <vector>

#include "platform/host/gamepads.h"
#include "platform/standin/messages.h"
#include "platform/web/page.h"
#include "platform/web/web_host.h"

namespace {
// The standard mapping's place of each pad button the game has a use for (gamepads::Button).
constexpr int STANDARD_BUTTONS[gamepads::BUTTON_COUNT] = {14, 15, 0, 9, 8};

// Whether any pad held each button at the last look, so that a change is a press or a release.
std::array<bool, gamepads::BUTTON_COUNT> padButtonsHeld = {};
// The pads as the last look saw them: the game asks about keys many times a frame, and reading
// the browser's pads is not cheap.
std::vector<gamepads::PadState> padsSeen;

std::vector<gamepads::PadState> Pads()
{
    std::vector<gamepads::PadState> pads(static_cast<std::size_t>(page::PadCount()));
    for (std::size_t pad = 0; pad < pads.size(); ++pad) {
        const int index = static_cast<int>(pad);
        for (int button = 0; button < gamepads::BUTTON_COUNT; ++button) {
            pads[pad].held[button] = page::PadButtonHeld(index, STANDARD_BUTTONS[button]);
        }
        pads[pad].stickX = static_cast<float>(page::PadStickX(index));
    }
    return pads;
}
}  // namespace

namespace web_host {
// A button pressed or released on any pad since the last look is a key press, as on the desktop.
void TranslatePadButtons()
{
    padsSeen = Pads();
    const std::vector<gamepads::PadState>& pads = padsSeen;
    for (int button = 0; button < gamepads::BUTTON_COUNT; ++button) {
        const bool held = std::any_of(pads.begin(), pads.end(), [&](const gamepads::PadState& pad) {
            return pad.held[button];
        });
        if (held != padButtonsHeld[button]) {
            padButtonsHeld[button] = held;
            const gamepads::KeyMessage key =
                gamepads::MessageFor(static_cast<gamepads::Button>(button), held);
            platform::QueueHostMessage(key.message, key.virtualKey, 0);
        }
    }
}

bool PadsHold(int virtualKey)
{
    return std::any_of(padsSeen.begin(), padsSeen.end(), [&](const gamepads::PadState& pad) {
        return gamepads::Holds(pad, virtualKey);
    });
}
}  // namespace web_host
