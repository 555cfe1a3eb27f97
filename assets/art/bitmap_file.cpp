// Writes a sheet as an uncompressed 8-bit bitmap file with a full colour table, bottom row first.
#include <cstdio>
#include <cstdlib>

#include "assets/art/art.h"

namespace {

// Assembles the complete file in memory, headers, colour table and then pixels, and writes it with
// one call, ending the program with status 1 on failure. Numbers pass through Put16 and Put32,
// which emit the low byte first, as the format requires. The sizes here feed the header's offsets,
// 14 + 40 + 1024 = 1078 bytes before the first pixel, so they must match what is pushed.
constexpr int FILE_HEADER_SIZE = 14;
constexpr int INFO_HEADER_SIZE = 40;
constexpr int TABLE_SIZE = 256 * 4;
constexpr int PIXEL_OFFSET = FILE_HEADER_SIZE + INFO_HEADER_SIZE + TABLE_SIZE;

}  // namespace

void Put16(std::vector<uint8_t>& bytes, uint32_t value)
{
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& bytes, uint32_t value)
{
    Put16(bytes, value & 0xFFFF);
    Put16(bytes, value >> 16);
}

void WriteBitmapFile(const Sheet& sheet, const std::string& path)
{
    uint32_t imageSize = static_cast<uint32_t>(sheet.width * sheet.height);
    std::vector<uint8_t> bytes;
    bytes.push_back('B');
    bytes.push_back('M');
    Put32(bytes, PIXEL_OFFSET + imageSize);
    Put32(bytes, 0);
    Put32(bytes, PIXEL_OFFSET);
    Put32(bytes, INFO_HEADER_SIZE);
    Put32(bytes, static_cast<uint32_t>(sheet.width));
    Put32(bytes, static_cast<uint32_t>(sheet.height));
    Put16(bytes, 1);
    Put16(bytes, 8);
    Put32(bytes, 0);
    Put32(bytes, imageSize);
    Put32(bytes, 0);
    Put32(bytes, 0);
    Put32(bytes, 0);
    Put32(bytes, 0);
    for (const Rgb& colour : *sheet.table) {
        bytes.push_back(colour.blue);
        bytes.push_back(colour.green);
        bytes.push_back(colour.red);
        bytes.push_back(0);
    }
    // No padding is added, while the format aligns rows to four bytes, so the width must be a
    // multiple of four, as 640 is.
    for (int y = sheet.height - 1; y >= 0; --y) {
        const uint8_t* row = sheet.pixels.data() + static_cast<size_t>(y) * sheet.width;
        bytes.insert(bytes.end(), row, row + sheet.width);
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    // Buffered bytes may fail to reach the disk only at the close, so its result counts too.
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        std::fclose(file) != 0) {
        std::fprintf(stderr, "torvak_art: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}
