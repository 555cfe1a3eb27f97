// The two converters of a picture row into 32-bit pixels, open to the tests that hold each one
// against the other and a plain reference; the picture code picks one at start-up.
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
// The same, sixteen pixels at a time; null where the processor cannot run it.
RowConverter VectorRowConverter();
}  // namespace platform
