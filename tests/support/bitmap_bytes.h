// Packed bitmaps and bitmap files built byte by byte, for tests that load, damage or compare them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win32.h"

namespace bitmap_bytes {

constexpr std::size_t FILE_HEADER_SIZE = 14;
constexpr DWORD INFO_HEADER_SIZE = 40;
constexpr std::size_t WIDTH_AT = 4;
constexpr std::size_t HEIGHT_AT = 8;
constexpr std::size_t PLANES_AT = 12;
constexpr std::size_t BIT_COUNT_AT = 14;
constexpr std::size_t COMPRESSION_AT = 16;
constexpr std::size_t COLOURS_USED_AT = 32;
constexpr std::size_t FILE_PIXEL_OFFSET_AT = 10;

struct Colour {
    BYTE red;
    BYTE green;
    BYTE blue;
    BYTE reserved = 0;
};

// What to write: `indices` are top-down, width * |height|, or empty for no pixel rows at all; a
// negative height stores the rows top-down, as the format says. `colours` is the table as
// written, entry for entry. The header takes headerSize bytes, and never fewer than the 40 of
// its fields, whatever its size field says.
struct Picture {
    int width = 0;
    int height = 0;
    int bits = 8;
    DWORD headerSize = 40;
    DWORD coloursUsed = 0;
    std::vector<Colour> colours;
    std::vector<BYTE> indices;
};

inline void PutWord(std::vector<BYTE>& bytes, std::size_t at, WORD value)
{
    bytes[at] = static_cast<BYTE>(value);
    bytes[at + 1] = static_cast<BYTE>(value >> 8);
}

inline void PutDword(std::vector<BYTE>& bytes, std::size_t at, DWORD value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<BYTE>(value >> (8 * i));
    }
}

inline std::size_t Stride(const Picture& picture)
{
    return (static_cast<std::size_t>(picture.width) * picture.bits + 31) / 32 * 4;
}

// Information header, colour table, pixel rows.
inline std::vector<BYTE> Packed(const Picture& picture)
{
    std::vector<BYTE> bytes(std::max(picture.headerSize, INFO_HEADER_SIZE));
    PutDword(bytes, 0, picture.headerSize);
    PutDword(bytes, WIDTH_AT, static_cast<DWORD>(picture.width));
    PutDword(bytes, HEIGHT_AT, static_cast<DWORD>(picture.height));
    PutWord(bytes, PLANES_AT, 1);
    PutWord(bytes, BIT_COUNT_AT, static_cast<WORD>(picture.bits));
    PutDword(bytes, COLOURS_USED_AT, picture.coloursUsed);
    for (const Colour& colour : picture.colours) {
        bytes.insert(bytes.end(), {colour.blue, colour.green, colour.red, colour.reserved});
    }
    int rows = picture.indices.empty() ? 0 : picture.height < 0 ? -picture.height : picture.height;
    std::size_t stride = Stride(picture);
    int perByte = 8 / picture.bits;
    for (int stored = 0; stored < rows; ++stored) {
        int y = picture.height < 0 ? stored : rows - 1 - stored;
        std::vector<BYTE> row(stride, 0);
        for (int x = 0; x < picture.width; ++x) {
            BYTE index = picture.indices[static_cast<std::size_t>(y) * picture.width + x];
            int shift = (perByte - 1 - x % perByte) * picture.bits;
            row[x / perByte] |= static_cast<BYTE>(index << shift);
        }
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    return bytes;
}

// The packed bitmap behind a 14-byte file header whose pixel offset points just past the table.
inline std::vector<BYTE> File(const Picture& picture)
{
    std::vector<BYTE> packed = Packed(picture);
    std::vector<BYTE> bytes(FILE_HEADER_SIZE + packed.size());
    std::copy(packed.begin(), packed.end(), bytes.begin() + FILE_HEADER_SIZE);
    bytes[0] = 'B';
    bytes[1] = 'M';
    PutDword(bytes, 2, static_cast<DWORD>(FILE_HEADER_SIZE + packed.size()));
    PutDword(bytes, FILE_PIXEL_OFFSET_AT,
             static_cast<DWORD>(FILE_HEADER_SIZE + std::max(picture.headerSize, INFO_HEADER_SIZE) +
                                4 * picture.colours.size()));
    return bytes;
}

// A table of palette entries as a bitmap's colours, each entry's flags as its reserved byte.
inline std::vector<Colour> ColoursOf(const std::vector<PALETTEENTRY>& table)
{
    std::vector<Colour> colours;
    for (const PALETTEENTRY& entry : table) {
        colours.push_back({entry.peRed, entry.peGreen, entry.peBlue, entry.peFlags});
    }
    return colours;
}

}  // namespace bitmap_bytes
