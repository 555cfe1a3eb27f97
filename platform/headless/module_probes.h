// What the headless host clears of the shared platform code's state between tests
// (module_probes.cpp, which also counts the live objects for testing_controls).
#pragma once

namespace platform {
// The message queue, the window and the quit state, as at program start.
void ResetMessages();
// Every file _lopen opened and nobody closed.
void CloseFiles();
}  // namespace platform
