// Clearing the shared platform code's per-test state; testing_controls::ResetPlatform calls them.
#pragma once

namespace platform {
// The message queue, the window and the quit state (messages.cpp).
void ResetMessages();
// Every file _lopen opened and nobody closed (resources.cpp).
void CloseFiles();
}  // namespace platform
