// The strict bitmap reader: every size is checked against the data before a byte is read.
#include "platform/standin/bmp.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace {
// Turns untrusted bitmap bytes into a Bitmap of one index a byte, top row first. Both public
// readers end in ReadBitmapAt and differ only in where the information header starts and whether a
// pixel offset was stored. ReadLayout first settles the header's fields into a Layout; table,
// offset and pixel sizes are then checked against the data, and only after that are colours and
// rows read. The output is filled as the last step, once nothing can fail.
constexpr std::size_t FILE_HEADER_SIZE = 14;
constexpr WORD FILE_MAGIC = 0x4D42;  // "BM", little-endian
constexpr std::size_t FILE_PIXEL_OFFSET_AT = 10;

constexpr DWORD INFO_HEADER_SIZE = 40;
constexpr DWORD V4_HEADER_SIZE = 108;
constexpr DWORD V5_HEADER_SIZE = 124;
constexpr std::size_t HEADER_SIZE_FIELD = 4;
// Offsets from the start of the information header; ReadLayout uses them only after checking that
// the whole header is there.
constexpr std::size_t WIDTH_AT = 4;
constexpr std::size_t HEIGHT_AT = 8;
constexpr std::size_t PLANES_AT = 12;
constexpr std::size_t BIT_COUNT_AT = 14;
constexpr std::size_t COMPRESSION_AT = 16;
constexpr std::size_t COLOURS_USED_AT = 32;

constexpr WORD PLANES = 1;
constexpr DWORD BI_RGB = 0;
// Bounds both sides, so the largest picture is 16384 * 16384 = 268435456 indices, which still fits
// an int.
constexpr std::int64_t MAX_SIDE = 16384;
constexpr std::uint64_t TABLE_ENTRIES = 256;
constexpr std::uint64_t TABLE_ENTRY_SIZE = 4;  // blue, green, red, reserved
constexpr std::uint64_t ROW_ALIGNMENT_BITS = 32;
constexpr std::uint64_t BITS_PER_BYTE = 8;

// A header that passed every check in ReadLayout: both sides are 1 to MAX_SIDE, and height is the
// row count without the sign that topDown took from it.
struct Layout {
    std::uint64_t headerSize;
    int width;
    int height;
    bool topDown;
    int bitCount;
    std::uint64_t colourCount;
};

// Put together byte by byte, so the data needs no alignment and the host's byte order does not
// matter.
WORD ReadWord(const BYTE* at)
{
    return static_cast<WORD>(at[0] | (at[1] << 8));
}

// Each byte is widened before its shift: as an int, a high byte of 0x80 or more would be shifted
// into the sign bit.
DWORD ReadDword(const BYTE* at)
{
    return static_cast<DWORD>(at[0]) | (static_cast<DWORD>(at[1]) << 8) |
           (static_cast<DWORD>(at[2]) << 16) | (static_cast<DWORD>(at[3]) << 24);
}

// Goes through 32 bits to get the sign, then widens: FF FF FF FF gives -1, not 4294967295.
std::int64_t ReadSigned(const BYTE* at)
{
    return static_cast<std::int32_t>(ReadDword(at));
}

bool IsAcceptedHeaderSize(DWORD size)
{
    return size == INFO_HEADER_SIZE || size == V4_HEADER_SIZE || size == V5_HEADER_SIZE;
}

bool IsAcceptedBitCount(WORD bits)
{
    return bits == 1 || bits == 4 || bits == 8;
}

// The colour count the table holds: biClrUsed, 0 meaning all, never more than the bits can index.
std::uint64_t ColourCount(DWORD coloursUsed, int bitCount)
{
    std::uint64_t indexable = std::uint64_t{1} << bitCount;
    // For 4 bits 16 colours can be indexed: a stored 0 or 300 gives 16, a stored 10 stays 10.
    if (coloursUsed == 0 || coloursUsed > indexable) {
        return indexable;
    }
    return coloursUsed;
}

// The information header at `header`, which has `available` bytes after it.
std::optional<Layout> ReadLayout(const BYTE* header, std::size_t available)
{
    if (available < HEADER_SIZE_FIELD) {
        return std::nullopt;
    }
    DWORD headerSize = ReadDword(header);
    // The header must be there in full, as the reads below go to fixed offsets without checks of
    // their own.
    if (!IsAcceptedHeaderSize(headerSize) || available < headerSize) {
        return std::nullopt;
    }
    WORD bits = ReadWord(header + BIT_COUNT_AT);
    if (ReadWord(header + PLANES_AT) != PLANES || !IsAcceptedBitCount(bits) ||
        ReadDword(header + COMPRESSION_AT) != BI_RGB) {
        return std::nullopt;
    }
    // Both read as 64-bit values, so checking the range never negates the most negative height.
    std::int64_t width = ReadSigned(header + WIDTH_AT);
    // A negative height marks rows stored top first: -480 gives 480 rows and topDown.
    std::int64_t height = ReadSigned(header + HEIGHT_AT);
    bool topDown = height < 0;
    std::int64_t rows = topDown ? -height : height;
    if (width < 1 || width > MAX_SIDE || rows < 1 || rows > MAX_SIDE) {
        return std::nullopt;
    }
    return Layout{headerSize,
                  static_cast<int>(width),
                  static_cast<int>(rows),
                  topDown,
                  bits,
                  ColourCount(ReadDword(header + COLOURS_USED_AT), bits)};
}

// Bytes from one stored row to the next, rounded up to whole 32-bit units: 5 pixels of 4 bits are
// 20 bits and take 4 bytes, 33 pixels of 1 bit take 8.
std::uint64_t RowStride(const Layout& layout)
{
    std::uint64_t bits = static_cast<std::uint64_t>(layout.width) * layout.bitCount;
    return (bits + ROW_ALIGNMENT_BITS - 1) / ROW_ALIGNMENT_BITS *
           (ROW_ALIGNMENT_BITS / BITS_PER_BYTE);
}

// One stored row to one index a byte; the leftmost pixel sits in the highest bits of its byte.
void UnpackRow(const BYTE* row, int bitCount, int width, BYTE* out)
{
    if (bitCount == 8) {
        std::memcpy(out, row, static_cast<std::size_t>(width));
        return;
    }
    int perByte = static_cast<int>(BITS_PER_BYTE) / bitCount;
    BYTE mask = static_cast<BYTE>((1u << bitCount) - 1);
    for (int x = 0; x < width; ++x) {
        // With 4 bits, x = 0 shifts by 4 and x = 1 by 0, so the byte 0xA3 unpacks to 0xA, then
        // 0x3.
        int shift = (perByte - 1 - x % perByte) * bitCount;
        out[x] = static_cast<BYTE>((row[x / perByte] >> shift) & mask);
    }
}

// The bitmap whose information header starts at `headerAt`; its pixels start at `pixelOffset`
// when the data gives one, else straight after the colour table.
bool ReadBitmapAt(const BYTE* data, std::size_t size, std::size_t headerAt,
                  std::optional<std::uint64_t> pixelOffset, Bitmap& out)
{
    // The header's place is checked first, as size - headerAt below would wrap round if it lay
    // past the end.
    if (data == nullptr || headerAt > size) {
        return false;
    }
    std::optional<Layout> layout = ReadLayout(data + headerAt, size - headerAt);
    if (!layout) {
        return false;
    }
    std::uint64_t tableAt = headerAt + layout->headerSize;
    std::uint64_t tableEnd = tableAt + layout->colourCount * TABLE_ENTRY_SIZE;
    std::uint64_t pixelsAt = pixelOffset.value_or(tableEnd);
    std::uint64_t stride = RowStride(*layout);
    std::uint64_t pixelBytes = stride * static_cast<std::uint64_t>(layout->height);
    // The order matters: pixelsAt is known to be below size before it is subtracted. Every row,
    // the last too, must be there with its padding.
    if (tableEnd > size || pixelsAt < tableEnd || pixelsAt >= size ||
        pixelBytes > size - pixelsAt) {
        return false;
    }

    PALETTEENTRY colours[TABLE_ENTRIES] = {};
    for (std::uint64_t i = 0; i < layout->colourCount; ++i) {
        const BYTE* entry = data + tableAt + i * TABLE_ENTRY_SIZE;
        // The file stores blue first and PALETTEENTRY takes red first, so the outer two bytes
        // change places.
        colours[i] = PALETTEENTRY{entry[2], entry[1], entry[0], 0};
    }
    std::size_t width = static_cast<std::size_t>(layout->width);
    std::vector<BYTE> pixels(width * static_cast<std::size_t>(layout->height));
    for (int y = 0; y < layout->height; ++y) {
        // Bottom-up files store the last row first: of 3 rows, output row 0 comes from stored row
        // 2.
        int storedRow = layout->topDown ? y : layout->height - 1 - y;
        const BYTE* row = data + pixelsAt + static_cast<std::uint64_t>(storedRow) * stride;
        UnpackRow(row, layout->bitCount, layout->width, pixels.data() + y * width);
    }

    out.width = layout->width;
    out.height = layout->height;
    std::memcpy(out.colours, colours, sizeof colours);
    out.pixels = std::move(pixels);
    return true;
}
}  // namespace

namespace platform {
// Header, largest information header, full table and 8-bit pixels: 14 + 124 + 1024 + 268435456 =
// 268436618 bytes. Rows of 16384 bytes need no padding.
const std::size_t MAX_BITMAP_FILE_BYTES =
    FILE_HEADER_SIZE + V5_HEADER_SIZE + TABLE_ENTRIES * TABLE_ENTRY_SIZE + MAX_SIDE * MAX_SIDE;

bool ReadPackedBitmap(const BYTE* data, std::size_t size, Bitmap& out)
{
    return ReadBitmapAt(data, size, 0, std::nullopt, out);
}

bool ReadBitmapFile(const BYTE* data, std::size_t size, Bitmap& out)
{
    if (data == nullptr || size < FILE_HEADER_SIZE || ReadWord(data) != FILE_MAGIC) {
        return false;
    }
    // The stored offset is only passed on here; ReadBitmapAt holds it against the table's end and
    // the size.
    return ReadBitmapAt(data, size, FILE_HEADER_SIZE, ReadDword(data + FILE_PIXEL_OFFSET_AT), out);
}
}  // namespace platform
