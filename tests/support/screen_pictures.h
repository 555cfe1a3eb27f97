// Reading what the real program shows: screenshots, the art's bitmaps, where the 640x480 picture
// lies on the screen, and the bitmap-font lines decoded from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct _XImage;

namespace screen {

constexpr int PICTURE_WIDTH = 640;
constexpr int PICTURE_HEIGHT = 480;

struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    bool operator==(const Rgb&) const = default;
};

// Each channel within `tolerance` of the other's.
bool Near(Rgb a, Rgb b, int tolerance);

// Top-down 24-bit pixels.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    Rgb At(int x, int y) const;
};

// An 8-bit bitmap file of the art: its colour table and its indices, top row first.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<Rgb> colours;
    std::vector<std::uint8_t> indices;
    std::uint8_t IndexAt(int x, int y) const { return indices[y * width + x]; }
    Rgb At(int x, int y) const { return colours[IndexAt(x, y)]; }
};

// Only uncompressed 8-bit files with a 40-byte header are taken; anything else is nullopt.
std::optional<Bitmap> ReadBitmapFile(const std::string& path);
// $TORVAK_SOURCE_DIR/assets/<name>.bmp
std::optional<Bitmap> ReadArt(const std::string& name);

// Whole screen of an X display (":n"). Read straight from the server: it costs the server a few
// milliseconds, where a screenshot tool that holds the server halves the game's frame rate.
std::optional<Image> GrabScreen(const std::string& display);
// One pixel of a grabbed X image of a 24-bit visual.
Rgb PixelOf(_XImage* image, int x, int y);
bool SavePng(const Image& image, const std::string& path);
// Keeps a screenshot that a check judged: writes it to `folder` as <name>.png, the name's words
// joined by dashes (-2, -3... when the name is taken), and gives a line for the message that says
// where it is.
std::string KeepPicture(const Image& image, const std::string& folder, const std::string& name);
// Removes the pictures whose names start with `prefix`, as an earlier run kept them.
void ClearKeptPictures(const std::string& folder, const std::string& prefix);

// Where the picture stands in an area of the screen, as the hosts present it: centred, scaled by
// whole pixels where it fits, else shrunk evenly to fit.
struct Placement {
    double left = 0;
    double top = 0;
    double scale = 1;
};
Placement PlacePicture(int areaLeft, int areaTop, int areaWidth, int areaHeight);
// The colour shown at the centre of picture pixel (x, y).
Rgb PicturePixel(const Image& screen, const Placement& placement, int x, int y);
// The 640x480 picture sampled back out of a screenshot.
Image ExtractPicture(const Image& screen, const Placement& placement);

// The key colour of the keyed sheets: glyph pixels of that colour are transparent.
constexpr Rgb KEY_COLOUR{21, 141, 91};

// Reads `cells` 8x16 cells of the bitmap font starting at (x, y) of the picture, matching each
// against the glyphs of `fontRow` in the STRINGS sheet: a glyph matches when every one of its
// non-key pixels shows its colour; of the matching glyphs the one with the most such pixels
// wins. A cell that no glyph with strokes matches reads as a space.
std::string DecodeBitmapText(const Image& picture, const Bitmap& strings, int x, int y, int fontRow,
                             int cells);

// The frame rate read from a "%04d FPS" line, or nullopt when the text is not such a line.
std::optional<int> ParseFrameRateLine(const std::string& text);

}  // namespace screen
