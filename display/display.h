// The display objects, display set-up and tear-down, and the fatal-error report.
#pragma once

#include "platform/ddraw.h"
#include "platform/user.h"

// Program-wide; null before set-up and after release. Every frame is drawn into backBuffer.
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

HRESULT InitDirectDraw(HWND window);
void ReleaseDisplayObjects();
HRESULT ReportFatalError(HWND window, HRESULT code, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
