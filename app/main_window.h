// The program's entry, its one window and the message loop.
#pragma once

#include "platform/user.h"

// Non-zero while frames are to run: cleared while the window is minimised.
extern int active;

// The tests call it to start a whole-program run afresh; nothing in the game does. Defined here,
// so that only a test's binary holds it. Inactive, as before the first activation.
inline void ResetWindowState()
{
    active = 0;
}

// The process exit code: the quit code, or 1 when the window or the display cannot be set up.
int WinMain(HINSTANCE instance, HINSTANCE previousInstance, char* commandLine, int showState);
// Null when the class cannot be registered or the window cannot be made.
HWND InitWindow(HINSTANCE instance, int showState);
LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
