// The keyboard as every host sees it: USB HID usage codes (keyboard page) to the game's virtual
// keys. SDL's scancodes are these codes; a browser's KeyboardEvent.code names map onto them.
#pragma once

namespace keys {
// Print Screen: the hosts' own key (the screenshot), never handed to the game.
constexpr int PRINT_SCREEN_USAGE = 0x46;

// Each host, for a key pressed or released and when asked whether a key is down: the virtual
// key for a usage code, 0 for a key the game has no code for (Print Screen among them). Any int
// may be asked.
int VirtualKeyForUsage(int usage);
}  // namespace keys
