// Moving the bitmap art into DirectDraw objects: surfaces, the palette and colour keys.
#pragma once

#include "platform/ddraw.h"
#include "platform/gdi.h"

// InitDirectDraw, for each sheet: an off-screen surface of the bitmap's own size (0 for width and
// height) holding the named bitmap, from the module's resources or else from the file of that
// name; null when neither loads or no surface can be made. Relies on the display palette being
// attached already: GDI matches the bitmap's colours to it.
IDirectDrawSurface7* DDLoadBitmap(IDirectDraw7* directDraw, const char* name, int width,
                                  int height);
// RestoreSurfaces, for a sheet that came back: copies the named bitmap into it again. E_FAIL when
// no bitmap loads, else what DDCopyBitmap answered; each trouble is also a debugger line.
HRESULT DDRefreshBitmap(IDirectDrawSurface7* surface, const char* name);
// DDLoadBitmap and DDRefreshBitmap: restores the surface, then stretches the bitmap's area at
// (x, y), width x height (0: the bitmap's own width or height), over the whole surface through
// GDI. E_FAIL for a null surface or bitmap, else what GetDC answered: no DC, no copy.
HRESULT DDCopyBitmap(IDirectDrawSurface7* surface, HBITMAP bitmap, int x, int y, int width,
                     int height);
// InitDirectDraw: a 256-entry palette holding the named bitmap's colour table (a resource, else a
// file), and a 3-3-2 ramp wherever the bitmap gives no colour or the name is null; null when
// the palette cannot be made.
IDirectDrawPalette* DDLoadPalette(IDirectDraw7* directDraw, const char* name);
// DDSetSourceKey: the pixel value the colour takes on the surface, learnt by writing it at (0, 0)
// through GDI, reading it back with Lock and putting the old colour back. CLR_INVALID reads the
// pixel as it is; CLR_INVALID comes back when the surface cannot be locked.
DWORD DDMatchColor(IDirectDrawSurface7* surface, COLORREF colour);
// InitDirectDraw, for the keyed sheets: the colour's pixel value becomes the source colour key.
HRESULT DDSetSourceKey(IDirectDrawSurface7* surface, COLORREF colour);
