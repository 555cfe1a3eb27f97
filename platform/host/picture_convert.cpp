// The 8-bit picture's rows into 32-bit pixels: the palette as a table, the row converters (one per
// processor feature, chosen once) and a band's conversion at a whole-pixel scale.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/host/picture.h"
#include "platform/host/picture_parts.h"
#include "platform/host/picture_rows.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace platform {
void ConvertRowByLoads(const BYTE* source, const PaletteTable& table, int count,
                       std::uint32_t* dest)
{
    for (int x = 0; x < count; ++x) {
        dest[x] = table[source[x]];
    }
}

namespace {
constexpr std::uint32_t OPAQUE = 0xFF000000u;
}  // namespace

PaletteTable BuildTable(const PALETTEENTRY* palette)
{
    PaletteTable table;
    for (int i = 0; i < PALETTE_ENTRIES; ++i) {
        table[i] = OPAQUE | (std::uint32_t{palette[i].peRed} << 16) |
                   (std::uint32_t{palette[i].peGreen} << 8) | palette[i].peBlue;
    }
    return table;
}

namespace {

#if defined(__x86_64__)
// The whole table fits in sixteen 512-bit registers. Each two-register permute looks up 32
// entries at once by the low five bits of sixteen indices; bits 5 to 7 then pick among the eight
// results. That costs far less than one table load and one store per pixel.
constexpr int LANES = 16;
constexpr int TABLE_REGISTERS = PALETTE_ENTRIES / LANES;
constexpr int PERMUTE_RESULTS = TABLE_REGISTERS / 2;
constexpr int SELECT_BIT_5 = 1 << 5;
constexpr int SELECT_BIT_6 = 1 << 6;
constexpr int SELECT_BIT_7 = 1 << 7;
constexpr __mmask16 ALL_LANES = 0xFFFF;

__attribute__((target("avx512f"))) void ConvertRowByPermutes(const BYTE* source,
                                                             const PaletteTable& table, int count,
                                                             std::uint32_t* dest)
{
    __m512i tableParts[TABLE_REGISTERS];
    for (int i = 0; i < TABLE_REGISTERS; ++i) {
        tableParts[i] = _mm512_loadu_si512(table.data() + i * LANES);
    }
    const __m512i bit5 = _mm512_set1_epi32(SELECT_BIT_5);
    const __m512i bit6 = _mm512_set1_epi32(SELECT_BIT_6);
    const __m512i bit7 = _mm512_set1_epi32(SELECT_BIT_7);
    const int vectorEnd = count - count % LANES;
    for (int x = 0; x < vectorEnd; x += LANES) {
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
    ConvertRowByLoads(source + vectorEnd, table, count - vectorEnd, dest + vectorEnd);
}

// Most processors stop at AVX2, whose registers cannot hold the table and whose gathers are
// slower than single loads: each entry is loaded straight into its place in a vector instead, so
// that eight pixels go out in one store. A third of a play frame's groups of eight are one colour
// (the background's runs): those take one load. Two groups a turn, so that one's lookups overlap
// the other's.
constexpr int INSERT_LANES = 8;
constexpr int GROUPS_A_TURN = 2;
constexpr int TURN_LANES = INSERT_LANES * GROUPS_A_TURN;
constexpr std::uint32_t INDEX_MASK = 0xFF;
constexpr int INDEX_BITS = 8;
constexpr int TWO_INDICES_BITS = 16;
constexpr int HALF_BITS = 32;
constexpr std::uint64_t EVERY_BYTE = 0x0101010101010101u;

int Entry(const PaletteTable& table, std::uint32_t index)
{
    return static_cast<int>(table[index & INDEX_MASK]);
}

// The entries of the four indices in `indices`, the first lowest. Taking them two bytes at a
// time lets the compiler read the second of each pair from its byte register.
__attribute__((target("avx2"))) __m128i LookUpFour(const PaletteTable& table, std::uint32_t indices)
{
    __m128i found = _mm_cvtsi32_si128(Entry(table, indices));
    found = _mm_insert_epi32(found, Entry(table, indices >> INDEX_BITS), 1);
    indices >>= TWO_INDICES_BITS;
    found = _mm_insert_epi32(found, Entry(table, indices), 2);
    return _mm_insert_epi32(found, Entry(table, indices >> INDEX_BITS), 3);
}

__attribute__((target("avx2"))) __m256i LookUpEight(const PaletteTable& table, const BYTE* source)
{
    std::uint64_t indices;
    std::memcpy(&indices, source, sizeof(indices));
    const std::uint64_t first = indices & INDEX_MASK;
    if (indices == first * EVERY_BYTE) {
        return _mm256_set1_epi32(static_cast<int>(table[first]));
    }
    return _mm256_set_m128i(LookUpFour(table, static_cast<std::uint32_t>(indices >> HALF_BITS)),
                            LookUpFour(table, static_cast<std::uint32_t>(indices)));
}

__attribute__((target("avx2"))) void StoreEight(std::uint32_t* dest, __m256i pixels)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest), pixels);
}

__attribute__((target("avx2"))) void ConvertRowByInserts(const BYTE* source,
                                                         const PaletteTable& table, int count,
                                                         std::uint32_t* dest)
{
    const int turnsEnd = count - count % TURN_LANES;
    int x = 0;
    for (; x < turnsEnd; x += TURN_LANES) {
        const __m256i low = LookUpEight(table, source + x);
        const __m256i high = LookUpEight(table, source + x + INSERT_LANES);
        StoreEight(dest + x, low);
        StoreEight(dest + x + INSERT_LANES, high);
    }
    if (count - x >= INSERT_LANES) {
        StoreEight(dest + x, LookUpEight(table, source + x));
        x += INSERT_LANES;
    }
    ConvertRowByLoads(source + x, table, count - x, dest + x);
}
#endif

RowConverter ChooseRowConverter()
{
    for (VectorPath path : {VectorPath::Avx512, VectorPath::Avx2}) {
        RowConverter vector = VectorRowConverter(path);
        if (vector != nullptr) {
            return vector;
        }
    }
    return ConvertRowByLoads;
}

// Doubling is the common case (screens from 1280x960 to below 1920x1440); written so that the
// compiler turns it into vector stores.
void WidenRowByTwo(const std::uint32_t* __restrict row, int count, std::uint32_t* __restrict dest)
{
    for (int x = 0; x < count; ++x) {
        dest[2 * x] = row[x];
        dest[2 * x + 1] = row[x];
    }
}

void WidenRow(const std::uint32_t* row, int count, int scale, std::uint32_t* dest)
{
    if (scale == 2) {
        WidenRowByTwo(row, count, dest);
        return;
    }
    for (int x = 0; x < count; ++x) {
        std::fill_n(dest + x * scale, scale, row[x]);
    }
}

}  // namespace

RowConverter ChosenRowConverter()
{
    static const RowConverter chosen = ChooseRowConverter();
    return chosen;
}

Band WholePicture(int width, int height)
{
    return {0, height, 0, width};
}

void ConvertBand(const BYTE* pixels, int pitch, const PaletteTable& table, int scale,
                 const Band& band, std::uint32_t* dest, int destPitch)
{
    const int count = band.right - band.left;
    const RowConverter convertRow = ChosenRowConverter();
    if (scale == 1) {
        for (int y = band.top; y < band.bottom; ++y) {
            convertRow(RowAt(pixels, pitch, y) + band.left, table, count,
                       RowAt(dest, destPitch, y) + band.left);
        }
        return;
    }
    // Scaled rows are built in cache and copied out whole: the copy writes the destination
    // faster than stores of single pixels would.
    std::vector<std::uint32_t> row(static_cast<std::size_t>(count));
    std::vector<std::uint32_t> wideRow(static_cast<std::size_t>(count) * scale);
    const std::size_t rowBytes = wideRow.size() * sizeof(std::uint32_t);
    for (int y = band.top; y < band.bottom; ++y) {
        convertRow(RowAt(pixels, pitch, y) + band.left, table, count, row.data());
        WidenRow(row.data(), count, scale, wideRow.data());
        for (int i = 0; i < scale; ++i) {
            std::memcpy(RowAt(dest, destPitch, y * scale + i) + band.left * scale, wideRow.data(),
                        rowBytes);
        }
    }
}

RowConverter VectorRowConverter([[maybe_unused]] VectorPath path)
{
#if defined(__x86_64__)
    switch (path) {
        case VectorPath::Avx512:
            return __builtin_cpu_supports("avx512f") ? ConvertRowByPermutes : nullptr;
        case VectorPath::Avx2:
            return __builtin_cpu_supports("avx2") ? ConvertRowByInserts : nullptr;
    }
#endif
    return nullptr;
}
}  // namespace platform
