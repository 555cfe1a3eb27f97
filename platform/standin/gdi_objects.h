// The insides of the GDI objects, shared by the surfaces, the bitmaps and the fonts.
#pragma once

#include <vector>

#include "platform/gdi.h"

namespace platform {
struct FontFace;  // an opened face at one size, kept for the run (font_faces.h)
struct Surface;   // surface.h
}  // namespace platform

// Every GDI object counts as live from its making to its destruction (gdi.cpp), so tests can
// see what was left behind.
struct GdiObject {
    enum class Kind { Bitmap, Font };
    explicit GdiObject(Kind kind);
    GdiObject(const GdiObject& other);
    GdiObject& operator=(const GdiObject&) = default;
    virtual ~GdiObject();
    Kind kind;
};

// A DIB section: top-down rows of palette indices with the bitmap's own 256-entry colour table
// (entries the file did not give are black, so no index reaches outside it).
struct Bitmap : GdiObject {
    Bitmap() : GdiObject(Kind::Bitmap) {}
    int width = 0;
    int height = 0;
    PALETTEENTRY colours[256] = {};
    std::vector<BYTE> pixels;  // width * height, row 0 at the top
};

struct Font : GdiObject {
    Font() : GdiObject(Kind::Font) {}
    platform::FontFace* face = nullptr;  // null when no face could be opened
};

// A device context: either on a surface's pixels (GetDC) or a memory context (CreateCompatibleDC)
// that draws into the bitmap selected into it.
struct DeviceContext {
    platform::Surface* surface = nullptr;
    Bitmap* bitmap = nullptr;
    Font* font = nullptr;
    COLORREF textColour = 0;
    int backgroundMode = 2;  // OPAQUE
};

namespace platform {
// What a device context draws on: a surface's pixels, shown through the display palette, or the
// selected bitmap's, in the colours of its own table. Pixels are null for a memory context
// without a bitmap.
struct DrawingTarget {
    BYTE* pixels;
    int width;
    int height;
    int pitch;
    const PALETTEENTRY* colours;  // the bitmap's table; null on a surface
};

// GetDC and CreateCompatibleDC: a device context on a surface's pixels (null for a memory
// context), live until FreeDeviceContext (gdi.cpp).
HDC MakeDeviceContext(Surface* surface);
// ReleaseDC, DeleteDC and the release of a surface that still has its context open.
void FreeDeviceContext(HDC context);
// The palette attached to the primary surface, or null before there is one (surface.cpp).
const PALETTEENTRY* DisplayPalette();
// GetPixel, SetPixel and TextOutA: what the context draws on (gdi.cpp).
DrawingTarget TargetOf(const DeviceContext& context);
// The index a colour is drawn with on the target: the nearest entry of its bitmap's table, or of
// the display palette on a surface (gdi.cpp).
BYTE NearestTargetIndex(const DrawingTarget& target, COLORREF colour);
// Bitmaps and fonts not deleted, and the memory contexts not deleted and surface contexts not
// released (gdi.cpp; the headless host counts them).
extern int liveGdiObjects;
extern std::vector<DeviceContext*> liveContexts;
// Nearest entry of a 256-entry table: smallest squared RGB distance, lowest index on a tie
// (gdi.cpp).
BYTE NearestIndex(const PALETTEENTRY* table, COLORREF colour);
// The same over the display palette; 0 before there is one (gdi.cpp).
BYTE NearestDisplayIndex(COLORREF colour);
}  // namespace platform
