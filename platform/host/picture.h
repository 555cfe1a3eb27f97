// The CPU work of showing a frame: the 8-bit picture through its palette into 32-bit pixels,
// scaled to the screen, redrawing only what changed since the last frame shown.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/host/host.h"
#include "platform/win32.h"

namespace platform {
// The 8-bit picture PresentPicture was given: width x height indices in rows `pitch` bytes apart,
// and where its rows came from (null: unknown).
struct Picture {
    const BYTE* pixels;
    int width;
    int height;
    int pitch;
    const host::RowSource* rowSources = nullptr;
};

// A rectangle of the shown picture, in its pixels on the screen.
struct ShownRect {
    int x;
    int y;
    int width;
    int height;
};

// One output pixel's two neighbouring picture pixels and the 8-bit weight of the second.
struct StretchTap {
    std::uint16_t first;
    std::uint16_t second;
    std::uint8_t weight;
};

// The picture as the screen shows it: how it is scaled to its size there, and a copy of the
// picture, its rows' sources and palette last drawn, so that the next frame redraws only the rows
// that changed.
struct PictureView {
    int pictureWidth = 0;
    int pictureHeight = 0;
    int wholeScale = 1;
    bool shrunk = false;
    std::vector<StretchTap> columnTaps;
    std::vector<StretchTap> rowTaps;
    bool drawnValid = false;
    std::vector<BYTE> drawn;
    std::vector<host::RowSource> drawnSources;
    std::array<PALETTEENTRY, PALETTE_ENTRIES> drawnPalette = {};
    std::vector<ShownRect> changed;
    // Picture rows [redrawTop, redrawBottom) the next frame draws whatever changed.
    int redrawTop = 0;
    int redrawBottom = 0;
};

// Every host that draws (SDL, browser, Win32), on each new window surface or picture size, with the
// size layout::PlacePicture gave: a pictureWidth x pictureHeight picture is to fill width x height,
// a whole multiple of it scaled up by whole pixels, a smaller size shrunk smoothly. Relies on all
// four >= 1, on a size that is one of those two (no wider and no taller than the picture, where it
// is no multiple), and on a picture width that is a multiple of 8. Forgets what was drawn.
void SizePictureView(PictureView& view, int pictureWidth, int pictureHeight, int width, int height);

// The SDL host, when the window's pixels were lost (exposed): the next frame is drawn whole.
void ForgetDrawnPicture(PictureView& view);

// The on-screen line (notice_line.h), when it goes: the next DrawPicture draws the picture rows
// under shown rows [top, bottom) of the view again. Relies on 0 <= top < bottom <= the view's
// height.
void RedrawShownRows(PictureView& view, int top, int bottom);

// Every drawing host's PresentPicture: draws what changed of the picture (all of it after a new
// size, a new palette or ForgetDrawnPicture) into `dest`, the view's width x height pixels with
// rows `destPitch` bytes apart that hold the last frame drawn, and returns the rectangles written.
// Relies on a picture of the size the view was given.
const std::vector<ShownRect>& DrawPicture(PictureView& view, const Picture& picture,
                                          const PALETTEENTRY* palette, std::uint32_t* dest,
                                          int destPitch);
}  // namespace platform
