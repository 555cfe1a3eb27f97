// DirectDraw objects: the display, its 8-bit surfaces in memory, the flip chain and the palette.
#pragma once

#include "platform/gdi.h"
#include "platform/user.h"
#include "platform/win32.h"

struct IID {
    DWORD value;
};
inline constexpr IID IID_IDirectDraw7{7};
using REFIID = const IID&;
struct GUID;

constexpr DWORD DDSCL_FULLSCREEN = 0x00000001;
constexpr DWORD DDSCL_ALLOWREBOOT = 0x00000002;
constexpr DWORD DDSCL_EXCLUSIVE = 0x00000010;

constexpr DWORD DDSD_CAPS = 0x00000001;
constexpr DWORD DDSD_HEIGHT = 0x00000002;
constexpr DWORD DDSD_WIDTH = 0x00000004;
constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x00000020;

constexpr DWORD DDSCAPS_BACKBUFFER = 0x00000004;
constexpr DWORD DDSCAPS_COMPLEX = 0x00000008;
constexpr DWORD DDSCAPS_FLIP = 0x00000010;
constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x00000040;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x00000200;

constexpr DWORD DDPCAPS_8BIT = 0x00000004;
constexpr DWORD DDCKEY_SRCBLT = 0x00000008;
constexpr DWORD DDBLTFAST_NOCOLORKEY = 0x00000000;
constexpr DWORD DDBLTFAST_SRCCOLORKEY = 0x00000001;
constexpr DWORD DDBLT_COLORFILL = 0x00000400;
constexpr DWORD DDBLT_WAIT = 0x01000000;

// The records have 64-bit Windows' sizes, with each field the game uses in its place there; the
// reserved rest is never read.
struct DDCOLORKEY {
    DWORD dwColorSpaceLowValue;
    DWORD dwColorSpaceHighValue;
};

struct DDSCAPS2 {
    DWORD dwCaps;
    DWORD reserved[3] = {};
};
static_assert(sizeof(DDSCAPS2) == 16);

struct DDPIXELFORMAT {
    DWORD reservedHead[3];
    DWORD dwRGBBitCount;
    DWORD reservedMasks[4];
};
static_assert(sizeof(DDPIXELFORMAT) == 32);

// The callers set dwSize to sizeof the record; any other size is refused.
struct DDSURFACEDESC2 {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    LONG lPitch;
    DWORD dwBackBufferCount;
    DWORD reservedCounts[3];
    void* lpSurface;
    DDCOLORKEY reservedKeys[4];
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS2 ddsCaps;
    DWORD reservedStage;
};
static_assert(sizeof(DDSURFACEDESC2) == (sizeof(void*) == 8 ? 136 : 124));

struct DDBLTFX {
    DWORD dwSize;
    DWORD reservedEffects[25];
    DWORD dwFillColor;
    DDCOLORKEY reservedKeys[2];
    DWORD reservedTail;
};
static_assert(sizeof(DDBLTFX) == 128);

class IDirectDrawSurface7;

// The palette: 256 entries; the one attached to the primary surface decides every colour shown
// and every nearest-colour match of GDI.
class IDirectDrawPalette {
public:
    // ReleaseDisplayObjects: frees the palette; surfaces it was attached to show black.
    ULONG Release();

protected:
    IDirectDrawPalette() = default;
};

// An 8-bit surface in ordinary memory. Never lost or busy in normal use; the test controls can
// make it so, and then every call answers as the game's recovery paths expect.
class IDirectDrawSurface7 {
public:
    // InitDirectDraw: the back buffer of the primary's flip chain; it lives with the primary.
    HRESULT GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** attached);
    // InitDirectDraw: attaches the display palette to the primary surface.
    HRESULT SetPalette(IDirectDrawPalette* palette);
    // DDSetSourceKey: DDCKEY_SRCBLT with low = high; kept across a restore.
    HRESULT SetColorKey(DWORD flags, DDCOLORKEY* key);
    // BlitWithRetry: unscaled copy of a source rectangle to (x, y), skipping key pixels with
    // DDBLTFAST_SRCCOLORKEY. Never clips: a rectangle outside the source, or a copy that would
    // not fit this surface, is refused with DDERR_INVALIDRECT and copies nothing.
    HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface7* source, RECT* sourceRect, DWORD flags);
    // RunTitle: DDBLT_COLORFILL of the whole surface with dwFillColor, a palette index; with
    // DDBLT_WAIT it waits out a busy surface.
    HRESULT Blt(RECT* destRect, IDirectDrawSurface7* source, RECT* sourceRect, DWORD flags,
                DDBLTFX* effects);
    // PresentFrame: exchanges front and back buffer, then shows the new front at 60 a second
    // (through a black palette while none is attached). Only the primary flips.
    HRESULT Flip(IDirectDrawSurface7* targetOverride, DWORD flags);
    // Recovery: gives a lost surface its memory back filled with garbage, the primary its back
    // buffer too; the palette and the key stay. A surface that is not lost is not changed.
    HRESULT Restore();
    // DDMatchColor: first pixel's address, pitch and 8 bits per pixel. One access at a time:
    // while locked or while its DC is out, Lock and GetDC answer DDERR_SURFACEBUSY.
    HRESULT Lock(RECT* rect, DDSURFACEDESC2* description, DWORD flags, HANDLE event);
    HRESULT Unlock(RECT* rect);
    // DDCopyBitmap: width and height.
    HRESULT GetSurfaceDesc(DDSURFACEDESC2* description);
    // DDCopyBitmap, DDMatchColor, DrawGdiText: a GDI device context on the surface's pixels.
    HRESULT GetDC(HDC* context);
    HRESULT ReleaseDC(HDC context);
    // ReleaseDisplayObjects: frees the surface (with its flip chain and any DC still out) and
    // returns 0. The back buffer is never freed on its own: its Release does nothing.
    ULONG Release();

protected:
    IDirectDrawSurface7() = default;
};

// The DirectDraw object: the 640x480 8-bit mode is the only one offered.
class IDirectDraw7 {
public:
    // InitDirectDraw: DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE, with DDSCL_ALLOWREBOOT or without,
    // for a window; anything else is refused with DDERR_INVALIDPARAMS.
    HRESULT SetCooperativeLevel(HWND window, DWORD flags);
    // InitDirectDraw: 640x480 at 8 bits, at the default rate or 60; any other mode answers
    // DDERR_INVALIDMODE.
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate,
                           DWORD flags);
    // The display's restore, before it sets the mode again: DDERR_NOEXCLUSIVEMODE while the
    // program is not in front (the display's primary cannot be restored), else S_OK.
    HRESULT TestCooperativeLevel();
    // InitDirectDraw, DDLoadBitmap: a primary with one back buffer as a flip chain (the last one
    // made is the display's), or an off-screen plain surface of 1 to 16384 pixels a side.
    HRESULT CreateSurface(DDSURFACEDESC2* description, IDirectDrawSurface7** surface, void* outer);
    // DDPCAPS_8BIT with 256 entries.
    HRESULT CreatePalette(DWORD flags, PALETTEENTRY* entries, IDirectDrawPalette** palette,
                          void* outer);
    // ReleaseDisplayObjects, last: frees the object; what it made must be released before.
    ULONG Release();
};

// InitDirectDraw step 1: the DirectDraw object of the default device.
HRESULT DirectDrawCreateEx(GUID* device, void** object, REFIID interfaceId, void* outer);
