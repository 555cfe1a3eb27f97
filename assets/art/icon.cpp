// The desktop and window icon: the ship standing still, cut to its drawn pixels and scaled up by
// whole pixels, so that it stays as sharp as on the screen, on a transparent background; below
// the ship's own size, averaged down. The Windows icon file holds it at every size Windows asks.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "assets/art/art.h"

namespace {

constexpr int SHIP_LEFT = 64;
constexpr int SHIP_TOP = 0;
constexpr int SHIP_SIZE = 32;
constexpr int CHANNELS = 4;
constexpr uint8_t OPAQUE = 255;
// The sizes Windows picks from (lists, the taskbar, Explorer's views up to extra large).
constexpr int WINDOWS_ICON_SIZES[] = {16, 24, 32, 48, 64, 128, 256};
// Larger images are kept as PNG, as Windows expects; smaller ones as bitmaps, which every
// reader of icons takes.
constexpr int PNG_FROM_SIZE = 256;
constexpr int ICON_FILE_TYPE = 1;
constexpr int ICON_DIRECTORY_SIZE = 6;
constexpr int ICON_ENTRY_SIZE = 16;
constexpr int INFO_HEADER_SIZE = 40;
constexpr int BITS_PER_PIXEL = 32;
constexpr int MASK_ROW_ALIGN = 32;

struct InkBox {
    int left;
    int top;
    int width;
    int height;
};

InkBox ShipInk(const Sheet& sheet)
{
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

// How much of the unit cell at `cell` the span [from, to) covers.
double Overlap(double from, double to, int cell)
{
    return std::max(0.0, std::min(to, cell + 1.0) - std::max(from, static_cast<double>(cell)));
}

// The ship smaller than it is drawn: each icon pixel the average of the ship's pixels under it,
// the transparent ones counting as no colour.
std::vector<uint8_t> ShrinkShip(const Sheet& charSheet, const InkBox& ink, int size)
{
    double ratio = static_cast<double>(std::max(ink.width, ink.height)) / size;
    double originX = (size - ink.width / ratio) / 2, originY = (size - ink.height / ratio) / 2;
    std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * CHANNELS, 0);
    for (int y = 0; y < size; ++y) {
        double top = (y - originY) * ratio, bottom = (y + 1 - originY) * ratio;
        for (int x = 0; x < size; ++x) {
            double left = (x - originX) * ratio, right = (x + 1 - originX) * ratio;
            double cover = 0, red = 0, green = 0, blue = 0;
            for (int sy = 0; sy < ink.height; ++sy) {
                double rows = Overlap(top, bottom, sy);
                for (int sx = 0; rows > 0 && sx < ink.width; ++sx) {
                    double part = rows * Overlap(left, right, sx);
                    uint8_t index =
                        charSheet.pixels[(ink.top + sy) * charSheet.width + ink.left + sx];
                    if (part == 0 || index == CHAR_KEY_INDEX) continue;
                    const Rgb& colour = (*charSheet.table)[index];
                    cover += part;
                    red += part * colour.red;
                    green += part * colour.green;
                    blue += part * colour.blue;
                }
            }
            if (cover == 0) continue;
            uint8_t* pixel = &rgba[(static_cast<size_t>(y) * size + x) * CHANNELS];
            pixel[0] = static_cast<uint8_t>(std::lround(red / cover));
            pixel[1] = static_cast<uint8_t>(std::lround(green / cover));
            pixel[2] = static_cast<uint8_t>(std::lround(blue / cover));
            pixel[3] = static_cast<uint8_t>(std::lround(OPAQUE * cover / (ratio * ratio)));
        }
    }
    return rgba;
}

// Rows of RGBA bytes, top row first.
std::vector<uint8_t> DrawIcon(const Sheet& charSheet, int size, const std::string& path)
{
    InkBox ink = ShipInk(charSheet);
    int scale = size / std::max(ink.width, ink.height);
    if (scale < 1) Fail("the ship does not fit the icon", path);
    int left = (size - ink.width * scale) / 2;
    int top = (size - ink.height * scale) / 2;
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

std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& rgba, int size, const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t length = 0;
    if (png_image_write_get_memory_size(image, length, 0, rgba.data(), 0, nullptr) == 0)
        Fail("cannot encode the icon", path);
    std::vector<uint8_t> bytes(length);
    if (png_image_write_to_memory(&image, bytes.data(), &length, 0, rgba.data(), 0, nullptr) == 0)
        Fail("cannot encode the icon", path);
    bytes.resize(length);
    return bytes;
}

// An icon image as Windows keeps it in a bitmap: the header with twice the height (colour and
// mask), blue-green-red-alpha rows bottom first, then the mask, one bit a pixel, set where clear.
std::vector<uint8_t> EncodeIconBitmap(const std::vector<uint8_t>& rgba, int size)
{
    int maskRowBytes = (size + MASK_ROW_ALIGN - 1) / MASK_ROW_ALIGN * MASK_ROW_ALIGN / 8;
    uint32_t colourBytes = static_cast<uint32_t>(size * size * CHANNELS);
    uint32_t maskBytes = static_cast<uint32_t>(maskRowBytes * size);
    std::vector<uint8_t> bytes;
    Put32(bytes, INFO_HEADER_SIZE);
    Put32(bytes, static_cast<uint32_t>(size));
    Put32(bytes, static_cast<uint32_t>(2 * size));
    Put16(bytes, 1);
    Put16(bytes, BITS_PER_PIXEL);
    Put32(bytes, 0);
    Put32(bytes, colourBytes + maskBytes);
    // The resolution and the colour counts: unused in icons.
    for (int unused = 0; unused < 4; ++unused) Put32(bytes, 0);
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            const uint8_t* pixel = &rgba[(static_cast<size_t>(y) * size + x) * CHANNELS];
            bytes.insert(bytes.end(), {pixel[2], pixel[1], pixel[0], pixel[3]});
        }
    }
    for (int y = size - 1; y >= 0; --y) {
        std::vector<uint8_t> row(maskRowBytes, 0);
        for (int x = 0; x < size; ++x) {
            if (rgba[(static_cast<size_t>(y) * size + x) * CHANNELS + 3] == 0)
                row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    return bytes;
}

void WriteFile(const std::vector<uint8_t>& bytes, const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) Fail("cannot write the icon", path);
}

}  // namespace

void WriteIcon(const Sheet& charSheet, int size, const std::string& path)
{
    WriteFile(EncodePng(DrawIcon(charSheet, size, path), size, path), path);
}

void WriteRawIcon(const Sheet& charSheet, int size, const std::string& path)
{
    WriteFile(DrawIcon(charSheet, size, path), path);
}

void WriteWindowsIcon(const Sheet& charSheet, const std::string& path)
{
    InkBox ink = ShipInk(charSheet);
    std::vector<std::vector<uint8_t>> images;
    for (int size : WINDOWS_ICON_SIZES) {
        std::vector<uint8_t> rgba = size < std::max(ink.width, ink.height)
                                        ? ShrinkShip(charSheet, ink, size)
                                        : DrawIcon(charSheet, size, path);
        images.push_back(size >= PNG_FROM_SIZE ? EncodePng(rgba, size, path)
                                               : EncodeIconBitmap(rgba, size));
    }
    std::vector<uint8_t> bytes;
    Put16(bytes, 0);
    Put16(bytes, ICON_FILE_TYPE);
    Put16(bytes, static_cast<uint32_t>(images.size()));
    uint32_t offset = ICON_DIRECTORY_SIZE + ICON_ENTRY_SIZE * static_cast<uint32_t>(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        // A byte holds the width and height; 0 stands for 256.
        auto side = static_cast<uint8_t>(WINDOWS_ICON_SIZES[i]);
        bytes.insert(bytes.end(), {side, side, 0, 0});
        Put16(bytes, 1);
        Put16(bytes, BITS_PER_PIXEL);
        Put32(bytes, static_cast<uint32_t>(images[i].size()));
        Put32(bytes, offset);
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const auto& image : images) bytes.insert(bytes.end(), image.begin(), image.end());
    WriteFile(bytes, path);
}
