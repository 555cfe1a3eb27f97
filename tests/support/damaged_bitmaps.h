// Damaged and odd bitmap files, each with what the image reader and the palette loader make of
// it: the table test checks the verdicts, the fuzzers start from the same files.
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"

namespace damaged_bitmaps {

// What image loading gives: refused, or a bitmap of this size whose top-left and bottom-right
// pixels (top row first, whatever order the file stored its rows in) hold these indices.
struct ImageVerdict {
    bool read = false;
    int width = 0;
    int height = 0;
    BYTE topLeft = 0;
    BYTE bottomRight = 0;
};

// What the palette loader makes of the file: the first `swapped` entries hold the file's table
// colours in red, green, blue order; the entries after them up to `entriesRead` hold the bytes read
// at the table's place unchanged; the rest keep the ramp.
struct PaletteVerdict {
    int swapped = 0;
    int entriesRead = 0;
};

struct Case {
    std::string name;
    std::vector<BYTE> bytes;  // a whole bitmap file, file header first
    ImageVerdict image;
    PaletteVerdict palette;
};

// Where the palette loader reads the table of a file: after the 14-byte file header and a 40-byte
// information header, whatever the file says its header is.
constexpr std::size_t PALETTE_TABLE_AT = 54;
constexpr int PALETTE_ENTRIES = 256;

const std::vector<Case>& Cases();

// A file name made of the case's name, safe on any file system.
std::string FileName(const Case& damaged);

}  // namespace damaged_bitmaps
