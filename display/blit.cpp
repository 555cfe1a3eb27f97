// Blitting, flipping and lost-surface recovery.
#include "display/blit.h"

#include "display/bitmaps.h"
#include "display/display.h"

namespace {
constexpr DWORD NO_FLIP_FLAGS = 0;

// A surface that fails to come back is not reloaded; the ones after it are still tried.
HRESULT RestoreAndReload(IDirectDrawSurface7* surface, const char* name)
{
    HRESULT result = surface->Restore();
    if (result == S_OK) {
        DDRefreshBitmap(surface, name);
    }
    return result;
}
}  // namespace

HRESULT BlitWithRetry(IDirectDrawSurface7* dest, DWORD x, DWORD y, IDirectDrawSurface7* source,
                      RECT sourceRect, DWORD keyFlag)
{
    for (;;) {
        HRESULT result = dest->BltFast(x, y, source, &sourceRect, keyFlag);
        if (result == DDERR_SURFACELOST) {
            // The piece is not copied again: this frame goes without it.
            return RestoreSurfaces();
        }
        if (result != DDERR_WASSTILLDRAWING) {
            return result;
        }
    }
}

// The off-screen surfaces are left to the next blit that reads them.
void PresentFrame()
{
    for (;;) {
        HRESULT result = primarySurface->Flip(nullptr, NO_FLIP_FLAGS);
        if (result == DDERR_SURFACELOST) {
            primarySurface->Restore();
            return;
        }
        if (result != DDERR_WASSTILLDRAWING) {
            return;
        }
    }
}

// The keys and the palette survive a restore, so only the pictures are loaded again.
HRESULT RestoreSurfaces()
{
    HRESULT result = primarySurface->Restore();
    if (result != S_OK) {
        return result;
    }
    RestoreAndReload(backImageSurface, "BACKIMG");
    RestoreAndReload(stringsSurface, "STRINGS");
    RestoreAndReload(titleSurface, "TITLE");
    return RestoreAndReload(charSurface, "CHAR");
}
