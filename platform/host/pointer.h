// The pointer as every host reports it to the game: a burst of moves is one WM_SETCURSOR.
#pragma once

namespace pointer {
// Each host, on every move of the pointer over its window (and its entering the window): a
// WM_SETCURSOR for the game, unless one waits already.
void NoteMoved();
}  // namespace pointer
