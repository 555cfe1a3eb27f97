// Game controllers for every host: a pad's D-pad, left stick and buttons read as the keys the
// game polls, so a pad plays like the keyboard. Hosts read their pads (SDL's game controllers,
// XInput, the browser's Gamepad API) into a PadState and ask these two questions.
#pragma once

#include <array>
#include <span>

#include "platform/user.h"

namespace gamepads {
// The buttons the game has a use for, by their place on a standard pad.
enum class Button { DpadLeft, DpadRight, A, Start, Back };
constexpr int BUTTON_COUNT = static_cast<int>(Button::Back) + 1;

// One pad at one moment.
struct PadState {
    bool held[BUTTON_COUNT];  // indexed by Button
    float stickX;             // the left stick's sideways travel: -1 full left to 1 full right
};

// GetAsyncKeyState through the host: whether this pad holds an input that reads as
// `virtualKey` now. The D-pad and the stick past its dead zone move; A and Start are Space.
bool Holds(const PadState& pad, int virtualKey);

// A key message, as a key press queues it.
struct KeyMessage {
    UINT message;  // WM_KEYDOWN or WM_KEYUP
    WPARAM virtualKey;
};
// The host, when a button goes down or up: the message to queue, so that Back quits as Escape
// does, at the press.
KeyMessage MessageFor(Button button, bool pressed);

// The pads a host reads, one slot each (XInput's four, the browser's first four), as its last
// look at them saw them.
constexpr int PAD_SLOTS = 4;
using PadSlots = std::array<PadState, PAD_SLOTS>;

// A host that reads its pads' states rather than their events, on every look: queues the key
// message of each button that went down or up in its slot since `last`, slot by slot, so that a
// button let go on one pad while another holds it is still a release; `last` becomes `now`. A
// slot past the end of `now` reads as released.
void QueueButtonChanges(PadSlots& last, std::span<const PadState> now);
}  // namespace gamepads
