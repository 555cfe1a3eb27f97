// The strict reader of packed bitmaps and bitmap files behind image loading.
#pragma once

#include <cstddef>

#include "platform/standin/gdi_objects.h"

namespace platform {
// LoadImageA for a linked resource: information header, colour table, then the pixels straight
// after the table. Relied on: an uncompressed 1-, 4- or 8-bit bitmap whose every size checks out
// comes back top-down, one index a byte, with a 256-entry table (zero beyond the file's); anything
// else gives false with `out` untouched, and nothing is read at or past data + size.
bool ReadPackedBitmap(const BYTE* data, std::size_t size, Bitmap& out);
// LoadImageA with LR_LOADFROMFILE: the same after a 14-byte file header ("BM"), whose pixel
// offset must lie at or after the end of the colour table and inside the data.
bool ReadBitmapFile(const BYTE* data, std::size_t size, Bitmap& out);
// LoadImageA refuses a larger file unread: the largest tightly packed bitmap ReadBitmapFile takes.
extern const std::size_t MAX_BITMAP_FILE_BYTES;
}  // namespace platform
