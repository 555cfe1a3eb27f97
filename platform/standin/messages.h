// The message queue's entry for the hosts, and the Alt bit of the key messages they queue.
#pragma once

#include "platform/user.h"

// Bit 29 of a key message's lParam: Alt was held (Windows' KF_ALTDOWN, read in the high word).
constexpr LPARAM KF_ALTDOWN_LPARAM = LPARAM{1} << 29;

namespace platform {
// In WM_ACTIVATE's wParam, the high word that says the window is minimised.
constexpr WPARAM MINIMISED_FLAG = WPARAM{1} << 16;

// Queues a window-system event for the one window, as PostMessageA would; dropped when there is
// no window.
void QueueHostMessage(UINT message, WPARAM wParam, LPARAM lParam);
// The SDL and browser hosts, for a key the game may see: its press or release, as a system key
// with the Alt bit while Alt is held, so that the default handling sees Alt+F4.
void QueueKeyMessage(int virtualKey, bool pressed, bool altHeld);
// True while a WM_SETCURSOR waits, so the host can send one per burst of pointer moves.
bool CursorMessageWaiting();
}  // namespace platform
