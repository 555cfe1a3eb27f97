// The converters of a picture row into 32-bit pixels, open to the tests that hold each one
// against a plain reference and to the benchmark of each; the picture code picks one at start-up.
#pragma once

#include <array>
#include <cstdint>

#include "platform/picture.h"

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
}  // namespace platform
