// What the picture's files (platform/host/picture*.cpp) ask of each other: the row converter
// chosen at start-up, the rows of a picture by their pitch, the shrink and the changed rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/host/picture.h"
#include "platform/host/picture_rows.h"

namespace platform {
// ConvertBand and the shrink: the fastest of the row converters this processor runs, chosen on
// the first call.
RowConverter ChosenRowConverter();

// Every picture file: row y of pixels whose rows are `pitch` bytes apart.
inline std::uint32_t* RowAt(std::uint32_t* pixels, int pitch, int y)
{
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(pixels) +
                                            static_cast<std::ptrdiff_t>(y) * pitch);
}
inline const BYTE* RowAt(const BYTE* pixels, int pitch, int y)
{
    return pixels + static_cast<std::ptrdiff_t>(y) * pitch;
}

// SizePictureView, for a shrunk view: the taps of each of `length` output pixels along a line of
// `pictureLength` picture pixels, in order. Relies on length <= pictureLength.
std::vector<StretchTap> MakeTaps(int pictureLength, int length);
// DrawPicture, for a shrunk view: the output pixels that sample the band, blended from it into
// `dest` (rows `destPitch` bytes apart); returns the rectangle drawn, empty when no output pixel
// samples the band.
ShownRect StretchBand(const PictureView& view, const BYTE* pixels, int pitch,
                      const PaletteTable& table, const Band& band, std::uint32_t* dest,
                      int destPitch);

// DrawPicture, when the palette is the one last drawn: the runs of rows that differ from the
// view's copy of the last picture, each with the union of its rows' changed columns in whole
// 8-byte words; the copy takes the changes on the way. A row whose known source is the one last
// drawn there is not compared.
std::vector<Band> FindChangedBands(PictureView& view, const Picture& picture);
// DrawPicture, when all of it is drawn: the view's copy of the picture, its rows' sources and the
// palette become these.
void RememberWholePicture(PictureView& view, const Picture& picture, const PALETTEENTRY* palette);
// DrawPicture: whether `palette` is the one last drawn.
bool SamePalette(const PictureView& view, const PALETTEENTRY* palette);
}  // namespace platform
