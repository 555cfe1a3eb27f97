// Game controllers for every host: which key each input of a pad reads as, and the key message
// of a button that went down or up.
#include "platform/host/gamepads.h"

#include "platform/standin/messages.h"

namespace gamepads {
namespace {
// About a quarter of the stick's travel, so a resting stick that drifts moves nothing.
constexpr float STICK_DEAD_ZONE = 0.25f;

constexpr int BUTTON_KEYS[BUTTON_COUNT] = {VK_LEFT, VK_RIGHT, VK_SPACE, VK_SPACE, VK_ESCAPE};

bool StickHolds(float stickX, int virtualKey)
{
    return (virtualKey == VK_LEFT && stickX < -STICK_DEAD_ZONE) ||
           (virtualKey == VK_RIGHT && stickX > STICK_DEAD_ZONE);
}
}  // namespace

bool Holds(const PadState& pad, int virtualKey)
{
    for (int button = 0; button < BUTTON_COUNT; ++button) {
        if (pad.held[button] && BUTTON_KEYS[button] == virtualKey) {
            return true;
        }
    }
    return StickHolds(pad.stickX, virtualKey);
}

KeyMessage MessageFor(Button button, bool pressed)
{
    return {pressed ? static_cast<UINT>(WM_KEYDOWN) : static_cast<UINT>(WM_KEYUP),
            static_cast<WPARAM>(BUTTON_KEYS[static_cast<int>(button)])};
}

void QueueButtonChanges(PadSlots& last, std::span<const PadState> now)
{
    for (std::size_t slot = 0; slot < last.size(); ++slot) {
        const PadState state = slot < now.size() ? now[slot] : PadState{};
        for (int button = 0; button < BUTTON_COUNT; ++button) {
            if (state.held[button] != last[slot].held[button]) {
                const KeyMessage key = MessageFor(static_cast<Button>(button), state.held[button]);
                platform::QueueHostMessage(key.message, key.virtualKey, 0);
            }
        }
        last[slot] = state;
    }
}
}  // namespace gamepads
