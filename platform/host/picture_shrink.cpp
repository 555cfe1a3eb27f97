// The smooth shrink of the picture below its own size: each output pixel blends its two
// neighbouring picture pixels across and down, by taps made once for each size.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/host/picture.h"
#include "platform/host/picture_parts.h"
#include "platform/host/picture_rows.h"

namespace platform {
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
}  // namespace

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

namespace {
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
          converted(static_cast<std::size_t>(firstColumn + columnCount)),
          convertRow(ChosenRowConverter())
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
    RowConverter convertRow;
    Slot slots[2];
};

}  // namespace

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
}  // namespace platform
