// The keyboard as every host sees it: USB HID usage codes (keyboard page) to the game's virtual
// keys. SDL's scancodes are these codes; a browser's KeyboardEvent.code names map onto them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace keys {
// Print Screen: the hosts' own key (the screenshot), never handed to the game.
constexpr int PRINT_SCREEN_USAGE = 0x46;

// Each host, for a key pressed or released and when asked whether a key is down: the virtual
// key for a usage code, 0 for a key the game has no code for (Print Screen among them). Any int
// may be asked.
int VirtualKeyForUsage(int usage);

// Each host's IsKeyDown: whether any usage of that virtual key is held, where held[usage] is
// non-zero for a held key (SDL's keyboard state is such a table).
bool AnyUsageHeld(int virtualKey, std::span<const std::uint8_t> held);

// The browser host, for each key event: the usage of a KeyboardEvent by its `code` and `key`. A
// letter counts by `key`, the letter printed on the key whatever the layout; every other key by
// `code`, its place. 0 for a key the game has no code for.
int UsageForBrowserKey(std::string_view code, std::string_view key);
}  // namespace keys
