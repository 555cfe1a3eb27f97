// The converters of a picture row into 32-bit pixels, open to the tests that hold each one
// against a plain reference and to the benchmark of each (the picture code picks one at
// start-up), and the band conversion that the headless host's plain reference shares with
// DrawPicture.
#pragma once

#include <array>
#include <cstdint>

#include "platform/host/picture.h"

namespace platform {
using PaletteTable = std::array<std::uint32_t, PALETTE_ENTRIES>;
using RowConverter = void (*)(const BYTE* source, const PaletteTable& table, int count,
                              std::uint32_t* dest);

// dest[x] = table[source[x]] for x below count, a load at a time; runs on every processor.
void ConvertRowByLoads(const BYTE* source, const PaletteTable& table, int count,
                       std::uint32_t* dest);
// The processor features a vector converter needs, widest first.
enum class VectorPath { Avx512, Avx2 };
// The same as ConvertRowByLoads, sixteen (Avx512) or eight (Avx2) pixels at a time; null where
// the processor cannot run that path.
RowConverter VectorRowConverter(VectorPath path);

// Picture rows [top, bottom) and columns [left, right) that are drawn together.
struct Band {
    int top;
    int bottom;
    int left;
    int right;
};
// DrawPicture, and the headless host's ConvertPicture: the whole of a picture as one band.
Band WholePicture(int width, int height);
// DrawPicture and ConvertPicture: each palette entry as the XRGB8888 pixel it shows as, X = 0xFF.
PaletteTable BuildTable(const PALETTEENTRY* palette);
// DrawPicture and ConvertPicture: the band's pixels through the table into `dest` (rows
// `destPitch` bytes apart), each a `scale` x `scale` block. Relies on scale >= 1 and on dest
// holding the band so scaled.
void ConvertBand(const BYTE* pixels, int pitch, const PaletteTable& table, int scale,
                 const Band& band, std::uint32_t* dest, int destPitch);
}  // namespace platform
