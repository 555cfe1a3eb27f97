// The pause key and what the game is told of its window: a paused game is told it was minimised
// and stays so, whatever the window system says meanwhile, until the key goes on; its last
// picture is shown through a darkened palette. Every host calls it.
#pragma once

#include <array>
#include <optional>

#include "platform/host/host.h"
#include "platform/win32.h"

namespace pausing {
// Each channel of the paused picture is this fraction of the game's.
constexpr int DIM_NUMERATOR = 2;
constexpr int DIM_DENOMINATOR = 5;

// What the window system told a host about its window.
enum class WindowChange { Minimised, Restored, FocusGained, FocusLost };

// One host's window as the game sees it: each host keeps one, zero-initialised when its window
// opens.
struct State {
    bool minimised = false;
    bool paused = false;
};

// Each host, for every key message and when the game asks whether a key is down: Pause and P
// are the host's, and the game never sees them.
bool IsPauseKey(int virtualKey);

// Each host, on a change of its window: the WM_ACTIVATE wParam the game is to get, if any.
std::optional<WPARAM> NoteWindowChange(State& state, WindowChange change);

// Each host, on a press of a pause key that is not a repeat: paused, or going on; the WM_ACTIVATE
// wParam the game is to get, if any (none while the window is minimised as well).
std::optional<WPARAM> TogglePause(State& state);

// Each host's PumpEvents: true while the game runs no frames, so the host waits for events
// instead of looking for them.
bool GameWaits(const State& state);

// Each host, while paused: the palette its last picture is shown through.
std::array<PALETTEENTRY, platform::PALETTE_ENTRIES> DimPalette(const PALETTEENTRY* palette);
}  // namespace pausing
