// Screenshots, the art's bitmaps, the picture's place on the screen and bitmap-font decoding.
#include "tests/support/screen_pictures.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace screen {
namespace {

// Turns an X screen into plain RGB pixels, finds the 640x480 picture in them and reads text from
// it by comparing glyphs. GrabScreen gives the whole screen, PlacePicture works out where the
// picture lies, and ExtractPicture samples it back to its own size through PicturePixel.
// DecodeBitmapText then compares cells of that picture with a sheet loaded by ReadBitmapFile; its
// coordinates are picture pixels, so a scaled picture has to be extracted first. The functions
// share no state and pass images along as values. Failures come back as an empty optional, false
// or a message.
constexpr int FILE_HEADER_SIZE = 14;
constexpr int INFO_HEADER_SIZE = 40;
constexpr int PALETTE_BITS = 8;
constexpr int PALETTE_SIZE = 256;
constexpr int GLYPH_WIDTH = 8;
constexpr int GLYPH_HEIGHT = 16;
constexpr int FIRST_GLYPH_CODE = 32;
// The largest difference in each channel that still counts as the same colour: ink of 200 accepts
// 192 to 208.
constexpr int GLYPH_TOLERANCE = 8;
constexpr char UNREADABLE_CELL = '?';
constexpr unsigned long EIGHT_BITS_MOST = 255;

// The lowest byte comes first, so the loop runs from the last byte down: 36 04 00 00 in hex gives
// 0x436, or 1078. The caller must make sure that `at + size` lies within the bytes.
std::uint32_t ReadLittle(const std::vector<std::uint8_t>& bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[at + i];
    return value;
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
}

struct Glyph {
    char code;
    int strokes;
};

// Strokes of the glyph that all show on the picture, or -1 when one does not.
int MatchGlyph(const Image& picture, const Bitmap& strings, int cellX, int cellY, int sheetX,
               int sheetY)
{
    int strokes = 0;
    for (int y = 0; y < GLYPH_HEIGHT; ++y) {
        for (int x = 0; x < GLYPH_WIDTH; ++x) {
            Rgb ink = strings.At(sheetX + x, sheetY + y);
            // Key-coloured pixels are not compared, so any background may show through there. A
            // glyph made only of them returns 0.
            if (ink == KEY_COLOUR) continue;
            if (!Near(picture.At(cellX + x, cellY + y), ink, GLYPH_TOLERANCE)) return -1;
            ++strokes;
        }
    }
    return strokes;
}

// Tells an empty cell from one that shows something no glyph explains, by comparing each pixel
// with the top left one.
bool CellIsPlain(const Image& picture, int cellX, int cellY)
{
    Rgb first = picture.At(cellX, cellY);
    for (int y = 0; y < GLYPH_HEIGHT; ++y)
        for (int x = 0; x < GLYPH_WIDTH; ++x)
            if (!Near(picture.At(cellX + x, cellY + y), first, GLYPH_TOLERANCE)) return false;
    return true;
}

char DecodeCell(const Image& picture, const Bitmap& strings, int cellX, int cellY, int fontRow)
{
    // Starting from a space with no strokes, only a glyph with strictly more can win. Blank glyphs
    // therefore never replace it, and of two equal matches the lower code stays.
    Glyph best{' ', 0};
    // Each column of the sheet is one character, from code 32 on: a sheet 760 pixels wide has 95
    // glyphs, and column 33 is code 65, 'A'.
    int codes = strings.width / GLYPH_WIDTH;
    for (int g = 0; g < codes; ++g) {
        int strokes =
            MatchGlyph(picture, strings, cellX, cellY, g * GLYPH_WIDTH, fontRow * GLYPH_HEIGHT);
        if (strokes > best.strokes) best = {static_cast<char>(FIRST_GLYPH_CODE + g), strokes};
    }
    // Without a match, an even cell reads as a space and an uneven one as '?', so that unreadable
    // text is not taken for blank.
    if (best.strokes == 0 && !CellIsPlain(picture, cellX, cellY)) return UNREADABLE_CELL;
    return best.code;
}

// One channel of an image's pixels, brought to 8 bits: deeper screens than 24 bits have wider
// ones.
struct Channel {
    // A mask of 0xFF0000 gives a shift of 16 and a `most` of 255. The mask must not be zero, as
    // counting its trailing zeros would be undefined.
    explicit Channel(unsigned long mask)
        : mask(mask), shift(__builtin_ctzl(mask)), most(mask >> shift)
    {
    }
    std::uint8_t Of(unsigned long pixel) const
    {
        // On a screen with 10 bits a channel `most` is 1023, so 1023 becomes 255 and 512 becomes
        // 127, rounded down.
        const unsigned long value = (pixel & mask) >> shift;
        // A division for each channel of a million pixels would cost more than the grab.
        return static_cast<std::uint8_t>(most == EIGHT_BITS_MOST ? value
                                                                 : value * EIGHT_BITS_MOST / most);
    }
    unsigned long mask;
    // Must stay declared before `most`, whose initialiser uses it: members are initialised in the
    // order of declaration.
    int shift;
    unsigned long most;
};

// The shifts and maxima depend only on the image's masks, so one object serves all pixels of a
// grab.
struct Channels {
    explicit Channels(const XImage& image)
        : red(image.red_mask), green(image.green_mask), blue(image.blue_mask)
    {
    }
    Rgb Of(unsigned long pixel) const { return {red.Of(pixel), green.Of(pixel), blue.Of(pixel)}; }
    Channel red, green, blue;
};

// A pixel of a 32-bit image in this machine's byte order is read in place: XGetPixel for each of
// a screen's million pixels made a look cost several of the game's frames.
unsigned long PixelValue(const XImage& image, int x, int y)
{
    if (image.bits_per_pixel == 32 && image.byte_order == LSBFirst &&
        std::endian::native == std::endian::little) {
        std::uint32_t value;
        // Rows are `bytes_per_line` apart, which may be more than the width times four. memcpy
        // reads the value without asking for an aligned address.
        std::memcpy(&value, image.data + static_cast<std::size_t>(y) * image.bytes_per_line + x * 4,
                    sizeof value);
        // Bits outside the three masks may hold anything; Channel masks them off.
        return value;
    }
    // Slower, but it handles every depth and byte order. The cast is needed because Xlib takes a
    // non-const image.
    return XGetPixel(const_cast<XImage*>(&image), x, y);
}

// Writes the pixel's three bytes at `out` and gives the place after them.
std::uint8_t* PutRgb(std::uint8_t* out, Rgb pixel)
{
    *out++ = pixel.red;
    *out++ = pixel.green;
    *out++ = pixel.blue;
    return out;
}

}  // namespace

// Works out the channels anew on each call, which suits single pixels; GrabScreen does it once for
// the whole image.
Rgb PixelOf(XImage* image, int x, int y)
{
    return Channels(*image).Of(XGetPixel(image, x, y));
}

bool Near(Rgb a, Rgb b, int tolerance)
{
    // The 8-bit channels are widened to int before the subtraction, so a difference may be
    // negative and abs sees its true size.
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

Rgb Image::At(int x, int y) const
{
    // Three bytes a pixel, row by row: at width 640, pixel (2, 1) begins at byte 1926. Nothing is
    // checked here, so callers must keep x and y inside the image.
    const std::uint8_t* pixel = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return {pixel[0], pixel[1], pixel[2]};
}

std::optional<Bitmap> ReadBitmapFile(const std::string& path)
{
    auto bytes = ReadWholeFile(path);
    // The fixed offsets read below all lie within these 54 bytes.
    if (!bytes || bytes->size() < FILE_HEADER_SIZE + INFO_HEADER_SIZE) return std::nullopt;
    const auto& file = *bytes;
    std::uint32_t pixelsAt = ReadLittle(file, 10, 4);
    std::uint32_t headerSize = ReadLittle(file, 14, 4);
    auto width = static_cast<std::int32_t>(ReadLittle(file, 18, 4));
    // Signed, because a negative height marks a file that stores its top row first.
    auto height = static_cast<std::int32_t>(ReadLittle(file, 22, 4));
    std::uint32_t bitCount = ReadLittle(file, 28, 2);
    std::uint32_t compression = ReadLittle(file, 30, 4);
    if (file[0] != 'B' || file[1] != 'M' || headerSize != INFO_HEADER_SIZE ||
        bitCount != PALETTE_BITS || compression != 0 || width <= 0 || height == 0 || width > 4096 ||
        std::abs(height) > 4096)
        return std::nullopt;
    bool bottomUp = height > 0;
    int rows = std::abs(height);
    // Rows in the file are padded to a multiple of four bytes: a width of 637 takes 640.
    std::size_t stride = (static_cast<std::size_t>(width) + 3) / 4 * 4;
    std::size_t paletteAt = FILE_HEADER_SIZE + INFO_HEADER_SIZE;
    // A full table of 256 colours is required, so every possible index byte has a colour and
    // Bitmap::At needs no check.
    if (file.size() < paletteAt + PALETTE_SIZE * 4 || file.size() < pixelsAt + stride * rows)
        return std::nullopt;

    Bitmap bitmap{width, rows, {}, {}};
    for (int i = 0; i < PALETTE_SIZE; ++i) {
        const std::uint8_t* quad = &file[paletteAt + 4 * i];
        // The file stores blue, green, red and an unused byte.
        bitmap.colours.push_back({quad[2], quad[1], quad[0]});
    }
    bitmap.indices.resize(static_cast<std::size_t>(width) * rows);
    for (int y = 0; y < rows; ++y) {
        // In a bottom-up file of 480 rows, row 0 of the picture is stored row 479.
        int stored = bottomUp ? rows - 1 - y : y;
        // Only `width` bytes are copied, which drops the padding, so indices lie at y * width + x
        // as IndexAt expects.
        std::memcpy(&bitmap.indices[static_cast<std::size_t>(y) * width],
                    &file[pixelsAt + stride * stored], width);
    }
    return bitmap;
}

std::optional<Bitmap> ReadArt(const std::string& name)
{
    const char* source = std::getenv("TORVAK_SOURCE_DIR");
    if (source == nullptr) return std::nullopt;
    return ReadBitmapFile(std::string(source) + "/assets/" + name + ".bmp");
}

std::optional<Image> GrabScreen(const std::string& display)
{
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) return std::nullopt;
    Window root = DefaultRootWindow(connection);
    XWindowAttributes attributes;
    XGetWindowAttributes(connection, root, &attributes);
    XImage* grabbed =
        XGetImage(connection, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    std::optional<Image> image;
    if (grabbed != nullptr) {
        image = Image{attributes.width, attributes.height, {}};
        // Sized in full beforehand, since PutRgb writes through a bare pointer and cannot grow the
        // vector.
        image->rgb.resize(static_cast<std::size_t>(attributes.width) * attributes.height * 3);
        const Channels channels(*grabbed);
        std::uint8_t* out = image->rgb.data();
        for (int y = 0; y < attributes.height; ++y) {
            for (int x = 0; x < attributes.width; ++x) {
                out = PutRgb(out, channels.Of(PixelValue(*grabbed, x, y)));
            }
        }
        XDestroyImage(grabbed);
    }
    XCloseDisplay(connection);
    return image;
}

bool SavePng(const Image& image, const std::string& path)
{
    std::string command = "convert ppm:- 'png:" + path + "'";
    FILE* pipe = popen(command.c_str(), "w");
    if (pipe == nullptr) return false;
    // A binary PPM is this header followed by top-down RGB bytes, which is just how Image keeps
    // them.
    std::fprintf(pipe, "P6\n%d %d\n255\n", image.width, image.height);
    std::fwrite(image.rgb.data(), 1, image.rgb.size(), pipe);
    // pclose waits for the converter to end, so on success the file has been written by the time
    // this returns.
    return pclose(pipe) == 0;
}

std::string KeepPicture(const Image& image, const std::string& folder, const std::string& name)
{
    if (image.rgb.empty()) return "\nno screenshot could be taken";
    std::string file;
    // "Frame rate 60" becomes "Frame-rate-60". The cast matters because isalnum is undefined for
    // negative values, which a plain char can hold.
    for (char c : name) file += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    std::filesystem::create_directories(folder);
    std::string path = std::filesystem::absolute(folder + "/" + file + ".png");
    for (int copy = 2; std::filesystem::exists(path); ++copy)
        path = std::filesystem::absolute(folder + "/" + file + "-" + std::to_string(copy) + ".png");
    if (!SavePng(image, path)) return "\nthe screenshot judged could not be saved to " + path;
    return "\nthe screenshot judged: " + path;
}

void ClearKeptPictures(const std::string& folder, const std::string& prefix)
{
    // With an error code, a folder that does not exist yet gives an empty loop instead of an
    // exception.
    std::error_code absent;
    for (const auto& entry : std::filesystem::directory_iterator(folder, absent))
        if (entry.path().filename().string().starts_with(prefix))
            std::filesystem::remove(entry.path());
}

Placement PlacePicture(int areaLeft, int areaTop, int areaWidth, int areaHeight)
{
    // The tighter side decides. A 1920x1080 area has ratios 3 and 2.25, so the scale is 2.25,
    // floored to 2 below: a 1280x960 picture at (320, 60).
    double scale = std::min(static_cast<double>(areaWidth) / PICTURE_WIDTH,
                            static_cast<double>(areaHeight) / PICTURE_HEIGHT);
    // Where it fits, whole pixels only, on whole screen pixels.
    if (scale >= 1) {
        scale = std::floor(scale);
        return {areaLeft + std::floor((areaWidth - PICTURE_WIDTH * scale) / 2),
                areaTop + std::floor((areaHeight - PICTURE_HEIGHT * scale) / 2), scale};
    }
    // A 320x480 area gives a scale of 0.5 and a 320x240 picture at (0, 120); positions may be
    // fractions here.
    return {areaLeft + (areaWidth - PICTURE_WIDTH * scale) / 2,
            areaTop + (areaHeight - PICTURE_HEIGHT * scale) / 2, scale};
}

Rgb PicturePixel(const Image& screen, const Placement& placement, int x, int y)
{
    // The half pixel aims at the middle of the scaled pixel, away from its edges: at left 320 and
    // scale 2, picture column 0 reads screen column 321.
    int screenX = static_cast<int>(placement.left + (x + 0.5) * placement.scale);
    int screenY = static_cast<int>(placement.top + (y + 0.5) * placement.scale);
    // Keeps a picture that reaches past the screen from reading outside it; the screen must have
    // at least one pixel.
    screenX = std::clamp(screenX, 0, screen.width - 1);
    screenY = std::clamp(screenY, 0, screen.height - 1);
    return screen.At(screenX, screenY);
}

Image ExtractPicture(const Image& screen, const Placement& placement)
{
    Image picture{PICTURE_WIDTH, PICTURE_HEIGHT, {}};
    picture.rgb.resize(PICTURE_WIDTH * PICTURE_HEIGHT * 3);
    std::uint8_t* out = picture.rgb.data();
    for (int y = 0; y < PICTURE_HEIGHT; ++y) {
        for (int x = 0; x < PICTURE_WIDTH; ++x) {
            out = PutRgb(out, PicturePixel(screen, placement, x, y));
        }
    }
    return picture;
}

std::string DecodeBitmapText(const Image& picture, const Bitmap& strings, int x, int y, int fontRow,
                             int cells)
{
    std::string text;
    for (int i = 0; i < cells; ++i)
        text += DecodeCell(picture, strings, x + i * GLYPH_WIDTH, y, fontRow);
    return text;
}

std::optional<int> ParseFrameRateLine(const std::string& text)
{
    constexpr std::size_t DIGITS = 4;
    const std::string tail = " FPS";
    // The tail must stand right after four characters, so "0060 FPS" gives 60 and "60 FPS" is
    // refused. Text after the tail is ignored, so spare cells decoded as spaces do no harm.
    if (text.size() < DIGITS + tail.size() || text.compare(DIGITS, tail.size(), tail) != 0)
        return std::nullopt;
    int rate = 0;
    for (std::size_t i = 0; i < DIGITS; ++i) {
        // An unreadable cell, decoded as '?', or a space ends up here and makes the whole line
        // invalid instead of a wrong number.
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        rate = rate * 10 + (text[i] - '0');
    }
    return rate;
}

}  // namespace screen
