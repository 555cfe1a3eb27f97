// What the Wine tests' small window programs share: a borderless window of their own, put in
// front with the focus, its messages run until it is destroyed.
#pragma once

#include <windows.h>

// front_window and key_floor, as their whole main: registers `className` with `procedure` and
// `background` (null where the procedure paints), opens a visible WS_POPUP window of it,
// width x height at the desktop's top-left corner, gives it the focus and dispatches its
// messages until WM_QUIT. Returns the program's exit code: 0, or 1 when no window was made.
inline int RunPopupWindow(const char* className, const char* title, WNDPROC procedure,
                          HBRUSH background, int width, int height)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = className;
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, className, title, WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                                  nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) {
        return 1;
    }
    SetForegroundWindow(window);
    SetFocus(window);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        DispatchMessageA(&message);
    }
    return 0;
}
