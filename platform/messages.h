// The message queue's entry for the hosts.
#pragma once

#include "platform/user.h"

namespace platform {
// In WM_ACTIVATE's wParam, the high word that says the window is minimised.
constexpr WPARAM MINIMISED_FLAG = WPARAM{1} << 16;

// Queues a window-system event for the one window, as PostMessageA would; dropped when there is
// no window.
void QueueHostMessage(UINT message, WPARAM wParam, LPARAM lParam);
// True while a WM_SETCURSOR waits, so the host can send one per burst of pointer moves.
bool CursorMessageWaiting();
}  // namespace platform
