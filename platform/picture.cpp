// Palette lookup and whole-pixel scaling of the 8-bit picture into 32-bit pixels.
#include "platform/picture.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace platform {
namespace {
constexpr std::uint32_t OPAQUE = 0xFF000000u;
constexpr int PALETTE_SIZE = 256;

using PaletteTable = std::array<std::uint32_t, PALETTE_SIZE>;
using RowConverter = void (*)(const BYTE* source, const PaletteTable& table, std::uint32_t* dest);

PaletteTable BuildTable(const PALETTEENTRY* palette)
{
    PaletteTable table;
    for (int i = 0; i < PALETTE_SIZE; ++i) {
        table[i] = OPAQUE | (std::uint32_t{palette[i].peRed} << 16) |
                   (std::uint32_t{palette[i].peGreen} << 8) | palette[i].peBlue;
    }
    return table;
}

void ConvertRowByLoads(const BYTE* source, const PaletteTable& table, std::uint32_t* dest)
{
    for (int x = 0; x < PICTURE_WIDTH; ++x) {
        dest[x] = table[source[x]];
    }
}

#if defined(__x86_64__)
// The whole table fits in sixteen 512-bit registers. Each two-register permute looks up 32
// entries at once by the low five bits of sixteen indices; bits 5 to 7 then pick among the eight
// results. That costs far less than one table load and one store per pixel.
constexpr int LANES = 16;
constexpr int TABLE_REGISTERS = PALETTE_SIZE / LANES;
constexpr int PERMUTE_RESULTS = TABLE_REGISTERS / 2;
constexpr int SELECT_BIT_5 = 1 << 5;
constexpr int SELECT_BIT_6 = 1 << 6;
constexpr int SELECT_BIT_7 = 1 << 7;
constexpr __mmask16 ALL_LANES = 0xFFFF;

__attribute__((target("avx512f"))) void ConvertRowByPermutes(const BYTE* source,
                                                             const PaletteTable& table,
                                                             std::uint32_t* dest)
{
    static_assert(PICTURE_WIDTH % LANES == 0);
    __m512i tableParts[TABLE_REGISTERS];
    for (int i = 0; i < TABLE_REGISTERS; ++i) {
        tableParts[i] = _mm512_loadu_si512(table.data() + i * LANES);
    }
    const __m512i bit5 = _mm512_set1_epi32(SELECT_BIT_5);
    const __m512i bit6 = _mm512_set1_epi32(SELECT_BIT_6);
    const __m512i bit7 = _mm512_set1_epi32(SELECT_BIT_7);
    for (int x = 0; x < PICTURE_WIDTH; x += LANES) {
        // The zero-masking form: the plain one trips GCC's uninitialised-value warning.
        const __m512i indices = _mm512_maskz_cvtepu8_epi32(
            ALL_LANES, _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x)));
        __m512i found[PERMUTE_RESULTS];
        for (int i = 0; i < PERMUTE_RESULTS; ++i) {
            found[i] = _mm512_permutex2var_epi32(tableParts[2 * i], indices, tableParts[2 * i + 1]);
        }
        const __mmask16 high5 = _mm512_test_epi32_mask(indices, bit5);
        const __mmask16 high6 = _mm512_test_epi32_mask(indices, bit6);
        const __mmask16 high7 = _mm512_test_epi32_mask(indices, bit7);
        const __m512i below64a = _mm512_mask_blend_epi32(high5, found[0], found[1]);
        const __m512i below64b = _mm512_mask_blend_epi32(high5, found[2], found[3]);
        const __m512i above128a = _mm512_mask_blend_epi32(high5, found[4], found[5]);
        const __m512i above128b = _mm512_mask_blend_epi32(high5, found[6], found[7]);
        const __m512i below128 = _mm512_mask_blend_epi32(high6, below64a, below64b);
        const __m512i above128 = _mm512_mask_blend_epi32(high6, above128a, above128b);
        _mm512_storeu_si512(dest + x, _mm512_mask_blend_epi32(high7, below128, above128));
    }
}

RowConverter ChooseRowConverter()
{
    return __builtin_cpu_supports("avx512f") ? ConvertRowByPermutes : ConvertRowByLoads;
}
#else
RowConverter ChooseRowConverter()
{
    return ConvertRowByLoads;
}
#endif

const RowConverter convertRow = ChooseRowConverter();

// Doubling is the common case (screens from 1280x960 to below 1920x1440); written so that the
// compiler turns it into vector stores.
void WidenRowByTwo(const std::uint32_t* __restrict row, std::uint32_t* __restrict dest)
{
    for (int x = 0; x < PICTURE_WIDTH; ++x) {
        dest[2 * x] = row[x];
        dest[2 * x + 1] = row[x];
    }
}

void WidenRow(const std::uint32_t* row, int scale, std::uint32_t* dest)
{
    if (scale == 2) {
        WidenRowByTwo(row, dest);
        return;
    }
    for (int x = 0; x < PICTURE_WIDTH; ++x) {
        std::fill_n(dest + x * scale, scale, row[x]);
    }
}
}  // namespace

void ConvertPicture(const BYTE* pixels, int pitch, const PALETTEENTRY* palette, int scale,
                    std::uint32_t* dest, int destPitch)
{
    const PaletteTable table = BuildTable(palette);
    auto* destBytes = reinterpret_cast<unsigned char*>(dest);
    if (scale == 1) {
        for (int y = 0; y < PICTURE_HEIGHT; ++y) {
            convertRow(pixels + static_cast<std::ptrdiff_t>(y) * pitch, table,
                       reinterpret_cast<std::uint32_t*>(destBytes + static_cast<std::ptrdiff_t>(y) *
                                                                        destPitch));
        }
        return;
    }
    // Scaled rows are built in cache and copied out whole: the copy writes the destination
    // faster than stores of single pixels would.
    std::uint32_t row[PICTURE_WIDTH];
    std::vector<std::uint32_t> wideRow(static_cast<std::size_t>(PICTURE_WIDTH) * scale);
    const std::size_t rowBytes = wideRow.size() * sizeof(std::uint32_t);
    for (int y = 0; y < PICTURE_HEIGHT; ++y) {
        convertRow(pixels + static_cast<std::ptrdiff_t>(y) * pitch, table, row);
        WidenRow(row, scale, wideRow.data());
        for (int i = 0; i < scale; ++i) {
            const std::ptrdiff_t destRow = static_cast<std::ptrdiff_t>(y) * scale + i;
            std::memcpy(destBytes + destRow * destPitch, wideRow.data(), rowBytes);
        }
    }
}
}  // namespace platform
