// Helpers for the game's own tests: the game's state back to program start, and whole runs of
// the program driven from the loop's idle turns.
#pragma once

#include <functional>

#include "platform/ddraw.h"

namespace frames {
// The state of the game and of the frame driver and window as at program start, the generator's
// too: each module's own reset.
void ResetGameState();

// A turn that finds no message waiting; the callback may post messages, move the clock or set
// keys. Turns are counted from 0.
using IdleTurn = std::function<void(int turn)>;
// Runs WinMain on a fresh platform and game state, calling `prepare` just before it and
// `onIdle` on every idle turn. A run still going after `turnLimit` idle turns or frames is
// stopped and marked as a failure, also when its loop no longer reaches the idle turns.
int RunProgram(const IdleTurn& onIdle, const std::function<void()>& prepare = {},
               int turnLimit = 100000);

// The shown pixels that differ from a keyed copy of `source` in `sheet` to (x, y): where the
// sheet holds its key colour the picture must show `under` at that screen point instead.
using ScreenIndex = std::function<int(int x, int y)>;
int KeyedCopyMismatches(const IDirectDrawSurface7* sheet, const RECT& source, int x, int y,
                        const ScreenIndex& under);
// The background image's index at a screen point, as the play scene's background blit puts it.
int BackgroundIndex(int x, int y);
// The entry of the shown palette nearest to a colour, as GDI chooses it.
int NearestShownIndex(COLORREF colour);
}  // namespace frames
