// The display objects, display set-up and tear-down, and the fatal-error report.
#pragma once

#include "platform/ddraw.h"
#include "platform/user.h"

// Program-wide; null before set-up and, all but backBuffer, after release. Every frame is drawn
// into backBuffer.
extern IDirectDraw7* ddraw;
extern IDirectDrawSurface7* primarySurface;
extern IDirectDrawSurface7* backBuffer;
extern IDirectDrawPalette* palette;
extern IDirectDrawSurface7* backImageSurface;
extern IDirectDrawSurface7* stringsSurface;
extern IDirectDrawSurface7* titleSurface;
extern IDirectDrawSurface7* charSurface;

// The transparent background of TITLE, STRINGS and CHAR.
constexpr COLORREF KEY_COLOUR = RGB(21, 141, 91);

// WinMain, once before the loop: takes the display, makes the flip chain, attaches the palette
// and loads the four sheets, each step's success a debugger line. S_OK, or the failed step's code
// after ReportFatalError, which leaves no display object and no window.
HRESULT InitDirectDraw(HWND window);
// RestoreSurfaces and PresentFrame, when a restore was refused for the wrong display mode
// (another program set its own while this one was away): sets the set-up's mode again, without
// its debugger line. S_OK, or SetDisplayMode's code after ReportFatalError with the set-up's
// text, when no display object is left and the program ends with code 1.
HRESULT SetDisplayModeAgain();
// WM_DESTROY and ReportFatalError: releases the display objects there are (the back buffer with
// its primary) and clears their pointers, all but backBuffer's; nothing when there is no
// DirectDraw object.
void ReleaseDisplayObjects();
// InitDirectDraw's failed steps: releases the display objects, shows the formatted text (at most
// 127 characters) in a box captioned TORVAK, destroys the window and returns `code`.
HRESULT ReportFatalError(HWND window, HRESULT code, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
