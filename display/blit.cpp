// Blitting, flipping and lost-surface recovery.
#include "display/blit.h"

#include <iterator>

#include "display/bitmaps.h"
#include "display/display.h"

namespace {
constexpr DWORD NO_FLIP_FLAGS = 0;

bool DisplayReleased()
{
    return ddraw == nullptr;
}

// A surface cannot come back into a display mode that is not the one it was made for: after
// another program set its own, nothing but setting the game's again brings the picture back. While
// this one is not in front the display is the other's, and its mode is left alone.
HRESULT Restore(IDirectDrawSurface7* surface)
{
    HRESULT result = surface->Restore();
    if (result != DDERR_WRONGMODE || ddraw->TestCooperativeLevel() == DDERR_NOEXCLUSIVEMODE) {
        return result;
    }
    result = SetDisplayModeAgain();
    if (result != S_OK) {
        return result;
    }
    return surface->Restore();
}

// A surface that fails to come back is not reloaded; the ones after it are still tried, unless
// the display was given up.
HRESULT RestoreAndReload(IDirectDrawSurface7* surface, const char* name)
{
    HRESULT result = Restore(surface);
    if (result == S_OK) {
        DDRefreshBitmap(surface, name);
    }
    return result;
}
}  // namespace

// Once a fatal report in this frame released the display, the rest of the frame draws nothing.
HRESULT BlitWithRetry(IDirectDrawSurface7* dest, DWORD x, DWORD y, IDirectDrawSurface7* source,
                      RECT sourceRect, DWORD keyFlag)
{
    if (DisplayReleased()) {
        return E_FAIL;
    }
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
    if (DisplayReleased()) {
        return;
    }
    for (;;) {
        HRESULT result = primarySurface->Flip(nullptr, NO_FLIP_FLAGS);
        if (result == DDERR_SURFACELOST) {
            Restore(primarySurface);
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
    HRESULT result = Restore(primarySurface);
    if (result != S_OK) {
        return result;
    }
    IDirectDrawSurface7** const sheets[] = {&backImageSurface, &stringsSurface, &titleSurface,
                                            &charSurface};
    const char* const names[] = {"BACKIMG", "STRINGS", "TITLE", "CHAR"};
    for (std::size_t i = 0; i < std::size(sheets) && !DisplayReleased(); ++i) {
        result = RestoreAndReload(*sheets[i], names[i]);
    }
    return result;
}
