// Palette lookup, whole-pixel scaling and the smooth shrink of the 8-bit picture into 32-bit
// pixels, and finding the rows that changed since the last frame drawn.
#include "platform/host/picture.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/host/layout.h"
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

const RowConverter convertRow = ChooseRowConverter();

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

std::uint32_t* RowAt(std::uint32_t* pixels, int pitch, int y)
{
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(pixels) +
                                            static_cast<std::ptrdiff_t>(y) * pitch);
}

const BYTE* RowAt(const BYTE* pixels, int pitch, int y)
{
    return pixels + static_cast<std::ptrdiff_t>(y) * pitch;
}

}  // namespace

Band WholePicture(int width, int height)
{
    return {0, height, 0, width};
}

void ConvertBand(const BYTE* pixels, int pitch, const PaletteTable& table, int scale,
                 const Band& band, std::uint32_t* dest, int destPitch)
{
    const int count = band.right - band.left;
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

namespace {

constexpr int WEIGHT_ONE = 256;
constexpr std::uint32_t RED_BLUE = 0x00FF00FFu;
constexpr std::uint32_t ALPHA_GREEN = 0xFF00FF00u;
constexpr std::uint32_t HALF_WEIGHT_EACH = 0x00800080u;
constexpr int CHANNEL_BITS = 8;

// Two channels at a time, each in its own 16 bits: 255 * 256 + 128 still fits.
std::uint32_t Blend(std::uint32_t first, std::uint32_t second, std::uint32_t weight)
{
    const std::uint32_t firstWeight = WEIGHT_ONE - weight;
    const std::uint32_t redBlue =
        (((first & RED_BLUE) * firstWeight + (second & RED_BLUE) * weight + HALF_WEIGHT_EACH) >>
         CHANNEL_BITS) &
        RED_BLUE;
    const std::uint32_t alphaGreen =
        (((first >> CHANNEL_BITS) & RED_BLUE) * firstWeight +
         ((second >> CHANNEL_BITS) & RED_BLUE) * weight + HALF_WEIGHT_EACH) &
        ALPHA_GREEN;
    return redBlue | alphaGreen;
}

// Output pixel i samples the picture's line at (i + 1/2) * pictureLength / length - 1/2, between
// its two neighbours. No longer than the picture's line, the line samples only from 0 to the
// picture's last pixel, and a sample between two pixels has both.
std::vector<StretchTap> MakeTaps(int pictureLength, int length)
{
    const std::int64_t denominator = 2 * static_cast<std::int64_t>(length);
    std::vector<StretchTap> taps(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
        const std::int64_t numerator =
            (2 * static_cast<std::int64_t>(i) + 1) * pictureLength - length;
        std::int64_t first = numerator / denominator;
        std::int64_t weight =
            ((numerator % denominator) * WEIGHT_ONE + denominator / 2) / denominator;
        if (weight == WEIGHT_ONE) {
            ++first;
            weight = 0;
        }
        taps[i] = {static_cast<std::uint16_t>(first),
                   static_cast<std::uint16_t>(weight != 0 ? first + 1 : first),
                   static_cast<std::uint8_t>(weight)};
    }
    return taps;
}

// The output positions [begin, end) whose taps reach picture positions [from, to); the taps
// run in order, so both ends are found by halving.
struct Reach {
    int begin;
    int end;
};

Reach ReachOf(const std::vector<StretchTap>& taps, int from, int to)
{
    const auto begin = std::partition_point(
        taps.begin(), taps.end(), [from](const StretchTap& tap) { return tap.second < from; });
    const auto end = std::partition_point(begin, taps.end(),
                                          [to](const StretchTap& tap) { return tap.first < to; });
    return {static_cast<int>(begin - taps.begin()), static_cast<int>(end - taps.begin())};
}

// A tap that falls on a picture pixel copies it.
void StretchRow(const std::uint32_t* converted, const StretchTap* taps, int count,
                std::uint32_t* dest)
{
    for (int x = 0; x < count; ++x) {
        const StretchTap tap = taps[x];
        dest[x] = tap.weight == 0 ? converted[tap.first]
                                  : Blend(converted[tap.first], converted[tap.second], tap.weight);
    }
}

void BlendRows(const std::uint32_t* first, const std::uint32_t* second, std::uint32_t weight,
               int count, std::uint32_t* dest)
{
    for (int x = 0; x < count; ++x) {
        dest[x] = Blend(first[x], second[x], weight);
    }
}

// The two picture rows, stretched across the band, that the output rows blend between; each is
// stretched once, since output rows move down the picture in order.
class StretchedRows {
public:
    StretchedRows(const BYTE* pixels, int pitch, const PaletteTable& table,
                  const StretchTap* columnTaps, int count)
        : pixels(pixels),
          pitch(pitch),
          table(table),
          columnTaps(columnTaps),
          count(count),
          firstColumn(columnTaps[0].first),
          columnCount(columnTaps[count - 1].second + 1 - firstColumn),
          converted(static_cast<std::size_t>(firstColumn + columnCount))
    {
        for (Slot& slot : slots) {
            slot.pixels.resize(static_cast<std::size_t>(count));
        }
    }

    const std::uint32_t* Row(int pictureRow, const std::uint32_t* keep)
    {
        for (Slot& slot : slots) {
            if (slot.pictureRow == pictureRow) {
                return slot.pixels.data();
            }
        }
        // The row above the ones still wanted is the one to give up.
        Slot* unwanted = &slots[0];
        if (slots[0].pixels.data() == keep ||
            (slots[1].pixels.data() != keep && slots[1].pictureRow < slots[0].pictureRow)) {
            unwanted = &slots[1];
        }
        return Fill(*unwanted, pictureRow);
    }

private:
    struct Slot {
        int pictureRow = -1;
        std::vector<std::uint32_t> pixels;
    };

    const std::uint32_t* Fill(Slot& slot, int pictureRow)
    {
        convertRow(RowAt(pixels, pitch, pictureRow) + firstColumn, table, columnCount,
                   converted.data() + firstColumn);
        StretchRow(converted.data(), columnTaps, count, slot.pixels.data());
        slot.pictureRow = pictureRow;
        return slot.pixels.data();
    }

    const BYTE* pixels;
    int pitch;
    const PaletteTable& table;
    const StretchTap* columnTaps;
    int count;
    int firstColumn;
    int columnCount;
    std::vector<std::uint32_t> converted;
    Slot slots[2];
};

// Returns the output rectangle drawn, empty when no output pixel samples the band.
ShownRect StretchBand(const PictureView& view, const BYTE* pixels, int pitch,
                      const PaletteTable& table, const Band& band, std::uint32_t* dest,
                      int destPitch)
{
    const Reach columns = ReachOf(view.columnTaps, band.left, band.right);
    const Reach rows = ReachOf(view.rowTaps, band.top, band.bottom);
    const int count = columns.end - columns.begin;
    if (count <= 0 || rows.end <= rows.begin) {
        return {0, 0, 0, 0};
    }
    StretchedRows stretched(pixels, pitch, table, view.columnTaps.data() + columns.begin, count);
    const std::size_t rowBytes = static_cast<std::size_t>(count) * sizeof(std::uint32_t);
    for (int y = rows.begin; y < rows.end; ++y) {
        const StretchTap tap = view.rowTaps[y];
        std::uint32_t* out = RowAt(dest, destPitch, y) + columns.begin;
        const std::uint32_t* first = stretched.Row(tap.first, nullptr);
        if (tap.weight == 0) {
            std::memcpy(out, first, rowBytes);
        } else {
            BlendRows(first, stretched.Row(tap.second, first), tap.weight, count, out);
        }
    }
    return {columns.begin, rows.begin, count, rows.end - rows.begin};
}

// Pictures are as wide as a whole number of these.
constexpr int COMPARED_BYTES = sizeof(std::uint64_t);

std::uint64_t Word(const BYTE* bytes)
{
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof(word));
    return word;
}

// Columns [left, right) of the row that differ, in whole compared words; left == right when
// the row is unchanged.
struct Span {
    int left;
    int right;
};

Span ChangedSpan(const BYTE* now, const BYTE* before, int width)
{
    int left = 0;
    while (left < width && Word(now + left) == Word(before + left)) {
        left += COMPARED_BYTES;
    }
    if (left == width) {
        return {0, 0};
    }
    int right = width;
    while (Word(now + right - COMPARED_BYTES) == Word(before + right - COMPARED_BYTES)) {
        right -= COMPARED_BYTES;
    }
    return {left, right};
}

// Runs of changed rows, each with the union of its rows' changed columns; the copy of the
// drawn picture takes the changes on the way.
std::vector<Band> FindChangedBands(PictureView& view, const BYTE* pixels, int pitch)
{
    std::vector<Band> bands;
    bool open = false;
    for (int y = 0; y < view.pictureHeight; ++y) {
        BYTE* before = view.drawn.data() + static_cast<std::ptrdiff_t>(y) * view.pictureWidth;
        const BYTE* now = RowAt(pixels, pitch, y);
        const Span span = ChangedSpan(now, before, view.pictureWidth);
        if (span.left == span.right) {
            open = false;
            continue;
        }
        std::memcpy(before + span.left, now + span.left, span.right - span.left);
        if (open) {
            Band& band = bands.back();
            band.bottom = y + 1;
            band.left = std::min(band.left, span.left);
            band.right = std::max(band.right, span.right);
        } else {
            bands.push_back({y, y + 1, span.left, span.right});
            open = true;
        }
    }
    return bands;
}

void RememberWholePicture(PictureView& view, const BYTE* pixels, int pitch,
                          const PALETTEENTRY* palette)
{
    for (int y = 0; y < view.pictureHeight; ++y) {
        std::memcpy(view.drawn.data() + static_cast<std::ptrdiff_t>(y) * view.pictureWidth,
                    RowAt(pixels, pitch, y), view.pictureWidth);
    }
    std::copy_n(palette, PALETTE_ENTRIES, view.drawnPalette.begin());
    view.drawnValid = true;
}

bool SamePalette(const PictureView& view, const PALETTEENTRY* palette)
{
    return std::memcmp(view.drawnPalette.data(), palette, sizeof(view.drawnPalette)) == 0;
}
}  // namespace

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

void SizePictureView(PictureView& view, int pictureWidth, int pictureHeight, int width, int height)
{
    view.pictureWidth = pictureWidth;
    view.pictureHeight = pictureHeight;
    const int scale = layout::WholeScale(width, height, pictureWidth, pictureHeight);
    view.shrunk = scale == 0;
    view.wholeScale = view.shrunk ? 1 : scale;
    view.columnTaps.clear();
    view.rowTaps.clear();
    if (view.shrunk) {
        view.columnTaps = MakeTaps(pictureWidth, width);
        view.rowTaps = MakeTaps(pictureHeight, height);
    }
    view.drawn.resize(static_cast<std::size_t>(pictureWidth) * pictureHeight);
    ForgetDrawnPicture(view);
}

void ForgetDrawnPicture(PictureView& view)
{
    view.drawnValid = false;
}

const std::vector<ShownRect>& DrawPicture(PictureView& view, const Picture& picture,
                                          const PALETTEENTRY* palette, std::uint32_t* dest,
                                          int destPitch)
{
    const BYTE* pixels = picture.pixels;
    const int pitch = picture.pitch;
    view.changed.clear();
    std::vector<Band> bands;
    if (view.drawnValid && SamePalette(view, palette)) {
        bands = FindChangedBands(view, pixels, pitch);
    } else {
        RememberWholePicture(view, pixels, pitch, palette);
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
        view.changed.push_back({band.left * scale, band.top * scale,
                                (band.right - band.left) * scale,
                                (band.bottom - band.top) * scale});
    }
    return view.changed;
}
}  // namespace platform
