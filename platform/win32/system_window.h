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
// The window procedure, when another program may have drawn where the window is (the display's
// mode changed, the window came back to the front): the window is painted whole now and at every
// picture for a while.
void RepaintAWhile();

// system_dlls.cpp: a system library by its bare name, from System32 and nowhere else (never the
// program's folder, where anyone may put a file of that name); null when it is not there.
HMODULE LoadSystemLibrary(const wchar_t* name);
// A function of a system library, loaded from System32 if no module of that name is loaded: null
// where this Windows has none, as Windows 7 has none of the newer DPI calls.
FARPROC SystemFunction(const wchar_t* library, const char* name);

// A system function's address as what it is.
template <typename Function>
Function As(FARPROC address)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}
}  // namespace win32_host
