// The desktop and window icon: the ship standing still, cut to its drawn pixels and scaled up by
// whole pixels, so that it stays as sharp as on the screen, on a transparent background.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "assets/art/art.h"

namespace {

// Cuts the ship's cell out of the CHAR sheet and turns it into a square RGBA picture, saved as a
// PNG or as bare bytes. Both writers get their pixels from DrawIcon, which asks ShipInk for the
// tight box around the drawn pixels, so the two formats hold the same picture. A size too small or
// a failed write ends the program through Fail.
constexpr int SHIP_LEFT = 64;
constexpr int SHIP_TOP = 0;
constexpr int SHIP_SIZE = 32;
constexpr int CHANNELS = 4;
constexpr uint8_t OPAQUE = 255;

struct InkBox {
    int left;
    int top;
    int width;
    int height;
};

InkBox ShipInk(const Sheet& sheet)
{
    // The bounds start inside out so that the first drawn pixel sets all four. With no drawn pixel
    // the width comes out as -1 - 32 + 1 = -32, and DrawIcon then refuses any positive size.
    int left = SHIP_SIZE, top = SHIP_SIZE, right = -1, bottom = -1;
    for (int y = 0; y < SHIP_SIZE; ++y) {
        for (int x = 0; x < SHIP_SIZE; ++x) {
            if (sheet.pixels[(SHIP_TOP + y) * sheet.width + SHIP_LEFT + x] == CHAR_KEY_INDEX)
                continue;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    }
    return {SHIP_LEFT + left, SHIP_TOP + top, right - left + 1, bottom - top + 1};
}

void Fail(const char* what, const std::string& path)
{
    std::fprintf(stderr, "torvak_art: %s %s\n", what, path.c_str());
    std::exit(1);
}

// Rows of RGBA bytes, top row first.
std::vector<uint8_t> DrawIcon(const Sheet& charSheet, int size, const std::string& path)
{
    InkBox ink = ShipInk(charSheet);
    // Whole-number division keeps every source pixel a square block. Ink of 20 by 28 in a 64-pixel
    // icon gets scale 2, and so margins of 12 at the left and 4 at the top.
    int scale = size / std::max(ink.width, ink.height);
    if (scale < 1) Fail("the ship does not fit the icon", path);
    int left = (size - ink.width * scale) / 2;
    int top = (size - ink.height * scale) / 2;
    // The zero fill makes each pixel transparent, so key pixels and margins need no writing.
    std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * CHANNELS, 0);
    for (int y = 0; y < ink.height * scale; ++y) {
        for (int x = 0; x < ink.width * scale; ++x) {
            uint8_t index =
                charSheet.pixels[(ink.top + y / scale) * charSheet.width + ink.left + x / scale];
            if (index == CHAR_KEY_INDEX) continue;
            const Rgb& colour = (*charSheet.table)[index];
            uint8_t* pixel = &rgba[((top + y) * static_cast<size_t>(size) + left + x) * CHANNELS];
            pixel[0] = colour.red;
            pixel[1] = colour.green;
            pixel[2] = colour.blue;
            pixel[3] = OPAQUE;
        }
    }
    return rgba;
}

}  // namespace

void WriteIcon(const Sheet& charSheet, int size, const std::string& path)
{
    std::vector<uint8_t> rgba = DrawIcon(charSheet, size, path);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 tells libpng that the rows are packed without gaps, as DrawIcon lays them
    // out.
    if (png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) == 0)
        Fail("cannot write the icon", path);
}

void WriteRawIcon(const Sheet& charSheet, int size, const std::string& path)
{
    std::vector<uint8_t> rgba = DrawIcon(charSheet, size, path);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(rgba.data()),
              static_cast<std::streamsize>(rgba.size()));
    // The flush forces buffered bytes out before the test, which also catches a file that could
    // not be opened.
    if (!out.flush()) Fail("cannot write the icon", path);
}
