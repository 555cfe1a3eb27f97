// Moving the bitmap art into DirectDraw objects: surfaces, the palette and colour keys.
#pragma once

#include "platform/ddraw.h"
#include "platform/gdi.h"

IDirectDrawSurface7* DDLoadBitmap(IDirectDraw7* directDraw, const char* name, int width,
                                  int height);
HRESULT DDRefreshBitmap(IDirectDrawSurface7* surface, const char* name);
HRESULT DDCopyBitmap(IDirectDrawSurface7* surface, HBITMAP bitmap, int x, int y, int width,
                     int height);
IDirectDrawPalette* DDLoadPalette(IDirectDraw7* directDraw, const char* name);
DWORD DDMatchColor(IDirectDrawSurface7* surface, COLORREF colour);
HRESULT DDSetSourceKey(IDirectDrawSurface7* surface, COLORREF colour);
