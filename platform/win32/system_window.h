// What the Win32 host's files that include <windows.h> ask of each other; nothing else includes it.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace win32_host {
// window.cpp: the one window, null while there is none.
HWND Window();

// screen.cpp: WM_PAINT, between BeginPaint and EndPaint: the borders and the whole canvas.
void PaintWhole(HDC dc);
}  // namespace win32_host
