// The browser host's gamepads: the browser's pads with the standard mapping, read into the
// shared mapping's pad states.
#include <algorithm>
#include <vector>

#include "platform/host/gamepads.h"
#include "platform/web/page.h"
#include "platform/web/web_host.h"

namespace {
// The standard mapping's place of each pad button the game has a use for (gamepads::Button).
constexpr int STANDARD_BUTTONS[gamepads::BUTTON_COUNT] = {14, 15, 0, 9, 8};

// The pads as the last look saw them, a slot each: the game asks about keys many times a frame,
// and reading the browser's pads is not cheap.
gamepads::PadSlots padsSeen = {};

// The browser's first pads, as many as there are slots.
std::vector<gamepads::PadState> Pads()
{
    std::vector<gamepads::PadState> pads(
        static_cast<std::size_t>(std::min(page::PadCount(), gamepads::PAD_SLOTS)));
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
void TranslatePadButtons()
{
    gamepads::QueueButtonChanges(padsSeen, Pads());
}

bool PadsHold(int virtualKey)
{
    return std::any_of(padsSeen.begin(), padsSeen.end(), [&](const gamepads::PadState& pad) {
        return gamepads::Holds(pad, virtualKey);
    });
}
}  // namespace web_host
