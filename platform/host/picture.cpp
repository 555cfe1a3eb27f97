// The picture as the screen shows it: its view's scale for a size, and each frame drawn through
// the changed rows, the whole-pixel conversion or the shrink.
#include "platform/host/picture.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "platform/host/layout.h"
#include "platform/host/picture_parts.h"
#include "platform/host/picture_rows.h"

namespace platform {
// Puts an 8-bit picture on the screen at the view's size and redraws only what it must.
// SizePictureView comes first: it chooses whole-pixel scaling or shrinking and sizes the copy that
// later frames are compared with. DrawPicture then gathers bands of changed rows, adds the rows
// RedrawShownRows asked for, and writes each band through the palette. ForgetDrawnPicture makes
// the next draw a whole one.
void SizePictureView(PictureView& view, int pictureWidth, int pictureHeight, int width, int height)
{
    view.pictureWidth = pictureWidth;
    view.pictureHeight = pictureHeight;
    const int scale = layout::WholeScale(width, height, pictureWidth, pictureHeight);
    view.shrunk = scale == 0;
    // A scale of 0 stands for shrinking; wholeScale itself never becomes 0, as it is divided by.
    view.wholeScale = view.shrunk ? 1 : scale;
    view.columnTaps.clear();
    view.rowTaps.clear();
    if (view.shrunk) {
        view.columnTaps = MakeTaps(pictureWidth, width);
        view.rowTaps = MakeTaps(pictureHeight, height);
    }
    view.drawn.resize(static_cast<std::size_t>(pictureWidth) * pictureHeight);
    view.drawnSources.resize(pictureHeight);
    ForgetDrawnPicture(view);
}

void ForgetDrawnPicture(PictureView& view)
{
    view.drawnValid = false;
}

void RedrawShownRows(PictureView& view, int top, int bottom)
{
    if (view.shrunk) {
        view.redrawTop = view.rowTaps[top].first;
        // The bottom is exclusive: the last shown row also blends in its second picture row, so
        // that one is included.
        view.redrawBottom = view.rowTaps[bottom - 1].second + 1;
    } else {
        view.redrawTop = top / view.wholeScale;
        // Rounded up to cover partly touched rows: at scale 3, shown rows [4, 8) give picture rows
        // [1, 3).
        view.redrawBottom = (bottom + view.wholeScale - 1) / view.wholeScale;
    }
    view.redrawBottom = std::min(view.redrawBottom, view.pictureHeight);
}

const std::vector<ShownRect>& DrawPicture(PictureView& view, const Picture& picture,
                                          const PALETTEENTRY* palette, std::uint32_t* dest,
                                          int destPitch)
{
    const BYTE* pixels = picture.pixels;
    const int pitch = picture.pitch;
    view.changed.clear();
    std::vector<Band> bands;
    // Drawn below either way: beside the changes, or as part of the whole picture.
    const int redrawBottom = std::exchange(view.redrawBottom, 0);
    // A new palette can change pixels whose indices stayed the same, so comparing rows is not
    // enough then.
    if (view.drawnValid && SamePalette(view, palette)) {
        bands = FindChangedBands(view, picture);
        // With no request the bottom is 0, so whatever redrawTop still holds is ignored.
        if (redrawBottom > view.redrawTop) {
            bands.push_back({view.redrawTop, redrawBottom, 0, view.pictureWidth});
        }
    } else {
        RememberWholePicture(view, picture, palette);
        bands.push_back(WholePicture(view.pictureWidth, view.pictureHeight));
    }
    if (bands.empty()) {
        return view.changed;
    }
    const PaletteTable table = BuildTable(palette);
    for (const Band& band : bands) {
        if (view.shrunk) {
            const ShownRect drawn = StretchBand(view, pixels, pitch, table, band, dest, destPitch);
            if (drawn.width > 0) {
                view.changed.push_back(drawn);
            }
            continue;
        }
        ConvertBand(pixels, pitch, table, view.wholeScale, band, dest, destPitch);
        const int scale = view.wholeScale;
        // At scale 2, rows [10, 12) and columns [8, 24) give x 16, y 20, width 32, height 4.
        view.changed.push_back({band.left * scale, band.top * scale,
                                (band.right - band.left) * scale,
                                (band.bottom - band.top) * scale});
    }
    return view.changed;
}
}  // namespace platform
