// The USER calls' program-wide state: owned by messages.cpp, and open to the headless host, which
// starts it afresh between tests.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/user.h"

struct Window {
    WNDPROC procedure;
};
struct CursorObject {};

namespace platform {
struct WindowClass {
    std::string name;
    WNDPROC procedure;
};

// What LoadCursorA(nullptr, IDC_ARROW) answers, and the cursor at start.
extern CursorObject arrowCursor;

// As at program start; assigning a fresh one is the whole reset.
struct MessageState {
    std::vector<WindowClass> classes;
    // Every window made since the last reset stays here, so a stale handle never names a new one.
    std::deque<Window> windows;
    HWND currentWindow = nullptr;
    HWND focusWindow = nullptr;
    bool windowVisible = false;
    bool destroying = false;

    std::deque<MSG> queue;
    bool quitPending = false;
    int quitCode = 0;

    HCURSOR currentCursor = &arrowCursor;
};
extern MessageState messageState;
}  // namespace platform
