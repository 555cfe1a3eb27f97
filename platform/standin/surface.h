// The insides of the DirectDraw surfaces and palettes, for GDI, text and the headless host.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ddraw.h"
#include "platform/host/host.h"

namespace platform {
struct Palette : IDirectDrawPalette {
    PALETTEENTRY entries[PALETTE_ENTRIES] = {};
};

// What every IDirectDrawSurface7 the platform hands out is.
struct Surface : IDirectDrawSurface7 {
    int width = 0;
    int height = 0;
    int pitch = 0;  // bytes from one row to the next: the width rounded up to a multiple of 4
    std::vector<BYTE> pixels;
    // Changes with every write into the pixels, so that a row copied from the surface names
    // what it holds.
    std::uint64_t version = 0;
    // Where each row came from, so that a blit or a frame can pass over a row that holds it
    // already.
    std::vector<host::RowSource> rowSources;
    bool isPrimary = false;
    Surface* backBuffer = nullptr;   // on the primary: the other half of the chain
    Surface* flipPrimary = nullptr;  // on the back buffer: its primary
    Palette* palette = nullptr;
    bool hasSourceKey = false;
    DWORD sourceKey = 0;
    // Every call answers DDERR_SURFACELOST until Restore; only the test controls lose surfaces.
    bool lost = false;
    bool locked = false;
    HDC openContext = nullptr;
};

// Every write into the whole of a surface other than a copy of whole rows (ddraw.cpp), and the
// headless host's SurfaceMemory, through which tests write: no row says any longer what it holds.
void ForgetRowSources(Surface& surface);

inline Surface& SurfaceOf(IDirectDrawSurface7& surface)
{
    return static_cast<Surface&>(surface);
}
inline const Surface& SurfaceOf(const IDirectDrawSurface7& surface)
{
    return static_cast<const Surface&>(surface);
}
inline const Palette& PaletteOf(const IDirectDrawPalette& palette)
{
    return static_cast<const Palette&>(palette);
}

// What is made and not released: DirectDraw objects, every surface (back buffers among them)
// and palettes (surface.cpp; the headless host counts them, loses and finds surfaces).
extern int liveDirectDraws;
extern std::vector<Surface*> liveSurfaces;
extern std::vector<Palette*> livePalettes;
}  // namespace platform
