// The committed bitmaps: layout, colour tables, the regions the game reads, and their source;
// and the desktop and Windows icons that the art program draws from the ship.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// Loads four 8-bit bitmaps from the assets directory and checks their raw bytes, palettes and
// pixels, then holds the icons and the art program's fresh output against them. Load keeps the
// whole file in a Picture, so that a test can look at header bytes, at colour indices or at the
// colours behind them. The Assets fixture loads the bitmaps once, and its tests share them and
// only read them. Regions go as boxes to the counting and comparing functions, with a key index
// marking what counts as not drawn. Icon images, whether PNG or bitmap, become top-first RGBA, so
// that one comparison serves both. The tests that run the art program go through the shell and
// write under /tmp.
struct Rgb {
    int red;
    int green;
    int blue;
    bool operator==(const Rgb&) const = default;
    // The ordering lets colours go into a std::set, which is how the tests count distinct ones.
    auto operator<=>(const Rgb&) const = default;
};

// The key colour is one and the same in both palettes but sits at a different index in each: 145
// in the display table, 144 in CHAR's own. A pixel test must therefore use the key index of the
// sheet it reads.
constexpr Rgb KEY{21, 141, 91};
constexpr int DISPLAY_KEY = 145;
constexpr int CHAR_KEY = 144;
constexpr int FILE_HEADER = 14;
constexpr int TABLE_OFFSET = FILE_HEADER + 40;
// 14 bytes of file header, 40 of info header and 256 entries of 4 bytes put the first pixel at
// byte 1078.
constexpr int PIXEL_OFFSET = TABLE_OFFSET + 1024;

// A file that cannot be opened gives an empty vector rather than an error; callers notice by the
// size or by comparing the contents.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Little-endian, with no bounds check: the caller makes sure that four bytes follow. The top byte
// is widened to unsigned before its shift, as a value of 128 or more shifted by 24 does not fit a
// signed int.
uint32_t Read32(const std::vector<uint8_t>& bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<uint32_t>(bytes[at + 3]) << 24;
}

uint32_t Read16(const std::vector<uint8_t>& bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8;
}

struct Picture {
    int width = 0;
    int height = 0;
    std::array<Rgb, 256> table{};
    std::vector<uint8_t> bytes;

    // Gives the palette index, not the colour. Rows are stored bottom first, so y = 0 reads the
    // last row of the file. No row padding is reckoned with, which holds because the sheets'
    // widths (640, 288, 600) are multiples of four. The coordinates must lie inside the picture.
    int At(int x, int y) const
    {
        return bytes[PIXEL_OFFSET + static_cast<size_t>(height - 1 - y) * width + x];
    }
    Rgb ColourAt(int x, int y) const { return table[At(x, y)]; }
};

std::string AssetPath(const std::string& file)
{
    const char* source = std::getenv("TORVAK_SOURCE_DIR");
    return std::string(source == nullptr ? "." : source) + "/assets/" + file;
}

// A file too short for its headers and table comes back with width and height 0 but with its bytes
// kept, so that the size check can still report it.
Picture Load(const std::string& name)
{
    Picture picture;
    picture.bytes = ReadFile(AssetPath(name + ".bmp"));
    if (picture.bytes.size() < PIXEL_OFFSET) return picture;
    picture.width = static_cast<int>(Read32(picture.bytes, 18));
    picture.height = static_cast<int>(Read32(picture.bytes, 22));
    for (int i = 0; i < 256; ++i) {
        size_t at = TABLE_OFFSET + 4 * i;
        // Table entries are stored blue, green, red and a spare byte, hence the reversed order.
        picture.table[i] = {picture.bytes[at + 2], picture.bytes[at + 1], picture.bytes[at]};
    }
    return picture;
}

// The squared distance, which spares the root; limits in the tests are squared too, so 48 allows a
// difference of 4 in each channel.
int Distance2(Rgb a, Rgb b)
{
    return (a.red - b.red) * (a.red - b.red) + (a.green - b.green) * (a.green - b.green) +
           (a.blue - b.blue) * (a.blue - b.blue);
}

// The lowest index wins a tie, since only a strictly smaller distance replaces the best so far.
int Nearest(const std::array<Rgb, 256>& table, Rgb colour)
{
    int best = 0;
    for (int i = 1; i < 256; ++i) {
        if (Distance2(table[i], colour) < Distance2(table[best], colour)) best = i;
    }
    return best;
}

// Right and bottom are one past the last pixel, so a width is right - left and neighbouring cells
// share an edge value without sharing pixels.
struct Box {
    int left;
    int top;
    int right;   // exclusive
    int bottom;  // exclusive
};

int CountNotKey(const Picture& picture, Box box, int key)
{
    int count = 0;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) count += picture.At(x, y) != key ? 1 : 0;
    }
    return count;
}

// Pixels on the outermost ring of a box that are not key.
int CountOnRing(const Picture& picture, Box box, int key, bool withBottom)
{
    int count = 0;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            // A corner lies on two edges but is counted once, as the edges are joined into one
            // condition. Without withBottom the lowest row is free to hold pixels, though its two
            // end pixels still count as part of the sides.
            bool ring = y == box.top || x == box.left || x == box.right - 1 ||
                        (withBottom && y == box.bottom - 1);
            count += ring && picture.At(x, y) != key ? 1 : 0;
        }
    }
    return count;
}

// The loops run over the size of a, so b must be at least as large. Mirrored, the left column of a
// meets the right column of b: for ship frames 2 and 4, x = 128 is compared with x = 223.
bool SamePixels(const Picture& picture, Box a, Box b, bool mirrored)
{
    for (int y = 0; y < a.bottom - a.top; ++y) {
        for (int x = 0; x < a.right - a.left; ++x) {
            int bx = mirrored ? b.right - 1 - x : b.left + x;
            if (picture.At(a.left + x, a.top + y) != picture.At(bx, b.top + y)) return false;
        }
    }
    return true;
}

// Compares only drawn against not drawn, so two glyphs in different colours still have the same
// shape.
bool SameShape(const Picture& picture, Box a, Box b, int key)
{
    for (int y = 0; y < a.bottom - a.top; ++y) {
        for (int x = 0; x < a.right - a.left; ++x) {
            if ((picture.At(a.left + x, a.top + y) == key) !=
                (picture.At(b.left + x, b.top + y) == key))
                return false;
        }
    }
    return true;
}

// How far a colour lies off the straight blend from one colour to another.
int OffBlend(Rgb colour, Rgb from, Rgb to)
{
    double dr = to.red - from.red, dg = to.green - from.green, db = to.blue - from.blue;
    // Projects the colour onto the line between the two ends: t is 0 at from and 1 at to. The ends
    // must differ, or the divisor is zero. From (0,0,0) to (100,0,0), the colour (50,3,0) gives t
    // = 0.5 and a result of 9, the squared distance from the line.
    double t = ((colour.red - from.red) * dr + (colour.green - from.green) * dg +
                (colour.blue - from.blue) * db) /
               (dr * dr + dg * dg + db * db);
    // A colour beyond either end is no blend of the two, even if it lies exactly on the line; 1000
    // is far over the limit the title test sets.
    if (t < 0.0 || t > 1.0) return 1000;
    double er = colour.red - (from.red + t * dr), eg = colour.green - (from.green + t * dg),
           eb = colour.blue - (from.blue + t * db);
    return static_cast<int>(er * er + eg * eg + eb * eb);
}

class Assets : public testing::Test {
protected:
    // Runs once before the first test of the suite, so the files are not read again for each test.
    // The pointers are static because each test gets a fixture object of its own.
    static void SetUpTestSuite()
    {
        back = new Picture(Load("BACKIMG"));
        sprites = new Picture(Load("CHAR"));
        font = new Picture(Load("STRINGS"));
        title = new Picture(Load("TITLE"));
    }
    static void TearDownTestSuite()
    {
        delete back;
        delete sprites;
        delete font;
        delete title;
    }
    static Picture* back;
    static Picture* sprites;
    static Picture* font;
    static Picture* title;
};

Picture* Assets::back;
Picture* Assets::sprites;
Picture* Assets::font;
Picture* Assets::title;

// Checks the header byte by byte, as the other tests read pixels by fixed offsets and a plain
// layout. The resource size leaves out the 14-byte file header: for the 640x640 sheet, 40 + 1024 +
// 409600 = 410664.
TEST_F(Assets, FilesAreFullTableUncompressedEightBitBitmaps)
{
    struct Expected {
        const Picture* picture;
        int width;
        int height;
        size_t resourceSize;
    };
    for (const Expected& e : std::vector<Expected>{{back, 640, 640, 410664},
                                                   {sprites, 288, 384, 111656},
                                                   {font, 600, 96, 58664},
                                                   {title, 640, 480, 308264}}) {
        const std::vector<uint8_t>& b = e.picture->bytes;
        // Must stop the test on failure: the reads below index the bytes without a check of their
        // own.
        ASSERT_EQ(b.size(), e.resourceSize + FILE_HEADER);
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(b[1], 'M');
        EXPECT_EQ(Read32(b, 2), b.size());
        EXPECT_EQ(Read32(b, 10), static_cast<uint32_t>(PIXEL_OFFSET));
        EXPECT_EQ(Read32(b, 14), 40u);
        EXPECT_EQ(e.picture->width, e.width);
        EXPECT_EQ(e.picture->height, e.height);
        EXPECT_EQ(Read16(b, 26), 1u);
        EXPECT_EQ(Read16(b, 28), 8u);
        // The remaining header fields from compression onwards are zero, apart from the image size
        // at byte 34. A zero count of colours used means the full 256 entries for eight bits.
        for (size_t field = 30; field < 54; field += 4) {
            uint32_t expected = field == 34 ? static_cast<uint32_t>(e.width * e.height) : 0;
            EXPECT_EQ(Read32(b, field), expected) << "header field at " << field;
        }
        for (int i = 0; i < 256; ++i) EXPECT_EQ(b[TABLE_OFFSET + 4 * i + 3], 0) << i;
    }
}

TEST_F(Assets, DisplayTableIsDistinctWithItsFixedEntriesAndSharedBySheets)
{
    const auto& table = back->table;
    // With 256 different colours, an exact match in the table has a single index.
    EXPECT_EQ(std::set<Rgb>(table.begin(), table.end()).size(), 256u);
    EXPECT_EQ(table[DISPLAY_KEY], KEY);
    EXPECT_EQ(table[128], (Rgb{7, 4, 48}));
    EXPECT_EQ(table[140], (Rgb{121, 134, 150}));
    EXPECT_EQ(font->table, table);
    EXPECT_EQ(title->table, table);
    EXPECT_LE(Distance2(table[Nearest(table, {0, 255, 255})], {0, 255, 255}), 48)
        << "the game-over text needs a close cyan";
}

// CHAR has its own palette, so its indices mean other colours than the same indices in the display
// table. The test pins how far the two overlap.
TEST_F(Assets, CharTableRelatesToTheDisplayTableAsRequired)
{
    const auto& own = sprites->table;
    const auto& display = back->table;
    EXPECT_EQ(own[CHAR_KEY], KEY);
    int present = 0;
    for (int i = 0; i < 256; ++i) {
        EXPECT_NE(own[i], display[i]) << "entry " << i;
        // Counts CHAR's colours that occur anywhere in the display table, whatever their index;
        // the key is one of the 30.
        present += std::set<Rgb>(display.begin(), display.end()).count(own[i]) ? 1 : 0;
        if (i != CHAR_KEY) {
            // A drawn colour whose nearest display colour were the key would be lost among the
            // undrawn pixels once matched to the display.
            EXPECT_NE(Nearest(display, own[i]), DISPLAY_KEY) << "entry " << i;
        }
    }
    EXPECT_EQ(present, 30);
    EXPECT_EQ(std::set<Rgb>(own.begin(), own.end()).size(), 256u);
}

TEST_F(Assets, SpriteColoursKeepTheirLookOnTheDisplay)
{
    std::set<int> used;
    for (int y = 0; y < sprites->height; ++y) {
        for (int x = 0; x < sprites->width; ++x) used.insert(sprites->At(x, y));
    }
    EXPECT_GT(used.size(), 20u);
    for (int index : used) {
        // The key index is among those used and passes with distance 0, because its colour is in
        // both tables. For the rest, 32 allows for example a difference of 4 in two channels.
        Rgb colour = sprites->table[index];
        EXPECT_LE(Distance2(back->table[Nearest(back->table, colour)], colour), 32) << index;
    }
}

// Six frames of 32x32 side by side from x = 64: frame 0 covers 64 to 95 and frame 5 covers 224 to
// 255.
constexpr Box ShipFrame(int n)
{
    return {64 + 32 * n, 0, 96 + 32 * n, 32};
}
// 48x48 frames; the sixth ends at x = 288, exactly the width of the sheet.
constexpr Box EnemyFrame(int n)
{
    return {48 * n, 128, 48 * n + 48, 176};
}
constexpr Box BurstFrame(int n)
{
    return {16 * n, 256, 16 * n + 16, 272};
}
// Lies one pixel left of and above the 16-pixel grid (176 and 336 are multiples of 16), so its
// first column and row fall into the neighbouring tiles.
constexpr Box SHOT{175, 335, 191, 351};

TEST_F(Assets, CharRegionsHoldSpritesClearOfTheirCellEdges)
{
    EXPECT_EQ(sprites->At(0, 0), CHAR_KEY);
    for (int n = 0; n < 6; ++n) {
        EXPECT_GT(CountNotKey(*sprites, ShipFrame(n), CHAR_KEY), 150) << "ship frame " << n;
        // The bottom row is left out for the ship, whose drawing may reach the lower edge of its
        // cell; the top and the sides must be clear.
        EXPECT_EQ(CountOnRing(*sprites, ShipFrame(n), CHAR_KEY, false), 0) << "ship frame " << n;
        EXPECT_GT(CountNotKey(*sprites, EnemyFrame(n), CHAR_KEY), 400) << "enemy frame " << n;
        EXPECT_EQ(CountOnRing(*sprites, EnemyFrame(n), CHAR_KEY, true), 0) << "enemy frame " << n;
    }
    for (int n = 0; n < 3; ++n) {
        EXPECT_GT(CountNotKey(*sprites, BurstFrame(n), CHAR_KEY), 8) << "burst frame " << n;
        EXPECT_EQ(CountOnRing(*sprites, BurstFrame(n), CHAR_KEY, true), 0) << "burst frame " << n;
    }
    // The four 16-pixel cells straight after the three burst frames.
    EXPECT_EQ(CountNotKey(*sprites, {48, 256, 112, 272}, CHAR_KEY), 0)
        << "explosion frames read with a direction held must be empty";
    EXPECT_GT(CountNotKey(*sprites, SHOT, CHAR_KEY), 40);
    EXPECT_EQ(CountOnRing(*sprites, SHOT, CHAR_KEY, true), 0)
        << "the shot's top row and left column belong to the neighbouring tiles";
}

TEST_F(Assets, AnimationFramesDifferAndTheLeftStripMirrorsTheRight)
{
    for (int strip = 0; strip < 3; ++strip)
        EXPECT_FALSE(SamePixels(*sprites, ShipFrame(2 * strip), ShipFrame(2 * strip + 1), false))
            << "strip " << strip << " needs its sway";
    // Frames 2 and 3 are the mirror images of 4 and 5, frame by frame, so a change to one side has
    // to be made to the other as well.
    for (int frame = 0; frame < 2; ++frame)
        EXPECT_TRUE(SamePixels(*sprites, ShipFrame(2 + frame), ShipFrame(4 + frame), true));
    // Starting b at a + 1 compares each of the 15 pairs once and no frame with itself.
    for (int a = 0; a < 6; ++a) {
        for (int b = a + 1; b < 6; ++b)
            EXPECT_FALSE(SamePixels(*sprites, EnemyFrame(a), EnemyFrame(b), false))
                << "wing positions " << a << " and " << b;
    }
}

TEST_F(Assets, BackgroundHasItsStripsAndAStarryField)
{
    int strayStrip = 0;
    int fieldStrip = 0;
    int brightStars = 0;
    int dark = 0;
    for (int y = 0; y < 640; ++y) {
        for (int x = 0; x < 640; ++x) {
            // Leaves a field 480 pixels wide, from x = 150 to 629, between the two strips.
            bool strip = x < 150 || x >= 630;
            int index = back->At(x, y);
            if (strip) {
                strayStrip += index != 140 ? 1 : 0;
                continue;
            }
            // The strip's index and the key must not turn up in the field, just as nothing but
            // index 140 may turn up in the strips.
            fieldStrip += index == 140 || index == DISPLAY_KEY ? 1 : 0;
            Rgb c = back->table[index];
            brightStars += c.red >= 200 && c.green >= 200 && c.blue >= 200 ? 1 : 0;
            dark += c.red + c.green + c.blue < 30 ? 1 : 0;
        }
    }
    EXPECT_EQ(strayStrip, 0);
    EXPECT_EQ(fieldStrip, 0);
    EXPECT_GT(brightStars, 100);
    // A tenth of the field's 307200 pixels, that is 30720, must be nearly black.
    EXPECT_GT(dark, 480 * 640 / 10) << "deep space must stay mostly dark";
}

constexpr int CELL_WIDTH = 8;
constexpr int CELL_HEIGHT = 16;
// Codes start at 32 in the first column: 'A' (65) in row 1 covers x 264 to 271 and y 16 to 31. The
// sheet's 600 pixels hold 75 cells, codes 32 to 106.
constexpr Box Cell(int code, int row)
{
    return {(code - 32) * CELL_WIDTH, row * CELL_HEIGHT, (code - 31) * CELL_WIDTH,
            (row + 1) * CELL_HEIGHT};
}

TEST_F(Assets, FontCellsHoldGlyphsOnOneBaselineWithEmptyCellsWhereNoneBelong)
{
    for (int row = 0; row < 6; ++row) {
        for (int code = 32; code <= 106; ++code) {
            Box cell = Cell(code, row);
            // The first five rows hold glyphs for codes 33 to 94; the sixth holds five only, at
            // codes 33 to 37. The space and the cells past the last glyph must be empty.
            bool glyph = row < 5 ? code >= 33 && code <= 94 : code >= 33 && code <= 37;
            int strokes = CountNotKey(*font, cell, DISPLAY_KEY);
            EXPECT_EQ(strokes > 0, glyph) << "code " << code << " row " << row;
            if (row < 5) {
                EXPECT_EQ(CountNotKey(*font, {cell.left, cell.top, cell.right, cell.top + 1},
                                      DISPLAY_KEY),
                          0);
            }
            // Row 0 is the pattern for rows 1 to 4, which repeat its shapes. The sixth row has its
            // own contents and is not compared.
            if (row > 0 && row < 5) {
                EXPECT_TRUE(SameShape(*font, Cell(code, 0), cell, DISPLAY_KEY))
                    << "code " << code << " differs in row " << row;
            }
        }
    }
    // Q is not in this list, so its extent is not held to the two lines checked below.
    std::string capitals = "ABCDEFGHIJKLMNOPRSTUVWXYZ0123456789";
    for (char c : capitals) {
        Box cell = Cell(c, 1);
        // An empty cell leaves both at -1 and so fails both checks.
        int top = -1, bottom = -1;
        for (int y = cell.top; y < cell.bottom; ++y) {
            if (CountNotKey(*font, {cell.left, y, cell.right, y + 1}, DISPLAY_KEY) == 0) continue;
            if (top < 0) top = y - cell.top;
            bottom = y - cell.top;
        }
        EXPECT_EQ(top, 2) << c;
        EXPECT_EQ(bottom, 13) << c;
    }
}

TEST_F(Assets, FontRowsShadeFromTheirEdgeColourToNearWhite)
{
    // One colour for each of the first five rows, to be found on at least one of the row's lines.
    const std::array<Rgb, 5> edges{
        {{27, 57, 230}, {251, 254, 16}, {236, 3, 14}, {29, 88, 29}, {24, 21, 22}}};
    for (int row = 0; row < 5; ++row) {
        bool edgeSeen = false;
        for (int y = 0; y < CELL_HEIGHT; ++y) {
            std::set<int> colours;
            for (int x = 0; x < 600; ++x) {
                int index = font->At(x, row * CELL_HEIGHT + y);
                if (index != DISPLAY_KEY) colours.insert(index);
            }
            // The shading runs from line to line only: across the whole width of the sheet, a line
            // of pixels uses a single index besides the key.
            EXPECT_LE(colours.size(), 1u) << "row " << row << " line " << y << " is not one shade";
            if (colours.empty()) continue;
            Rgb c = font->table[*colours.begin()];
            edgeSeen = edgeSeen || c == edges[row];
            // The two middle lines of the 16 are the light ones: even their weakest channel must
            // reach 200.
            if (y == 7 || y == 8) {
                EXPECT_GE(std::min({c.red, c.green, c.blue}), 200) << "row " << row;
            }
        }
        EXPECT_TRUE(edgeSeen) << "row " << row;
    }
}

TEST_F(Assets, TitleLetteringAndPromptSpanTheirBoxesExactlyBlendingTowardsTheFill)
{
    const Rgb fill{7, 4, 48};
    const Rgb grey{185, 196, 188};
    const Rgb yellow{251, 254, 16};
    struct Band {
        Box band;
        Box ink;  // the span of every pixel that is not key
        Rgb colour;
    };
    for (const Band& b : {Band{{0, 0, 640, 100}, {23, 9, 606, 87}, grey},
                          Band{{0, 100, 640, 135}, {138, 103, 488, 128}, yellow}}) {
        // Starts inside out, so that the first drawn pixel sets all four sides; a band with
        // nothing drawn keeps these values and fails the comparison.
        Box span{640, b.band.bottom, -1, -1};
        bool full = false;
        int inked = 0;
        for (int y = b.band.top; y < b.band.bottom; ++y) {
            for (int x = 0; x < 640; ++x) {
                if (title->At(x, y) == DISPLAY_KEY) continue;
                span = {std::min(span.left, x), std::min(span.top, y), std::max(span.right, x + 1),
                        std::max(span.bottom, y + 1)};
                ++inked;
                Rgb c = title->ColourAt(x, y);
                // The blend check alone would pass lettering that never gets beyond a half shade,
                // so one pixel at least must have the full colour.
                full = full || c == b.colour;
                EXPECT_LE(OffBlend(c, fill, b.colour), 6) << "at " << x << "," << y;
            }
        }
        EXPECT_EQ(span.left, b.ink.left);
        EXPECT_EQ(span.top, b.ink.top);
        EXPECT_EQ(span.right, b.ink.right);
        EXPECT_EQ(span.bottom, b.ink.bottom);
        EXPECT_TRUE(full);
        EXPECT_GT(inked, 2000);
    }
}

struct Rgba {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    const uint8_t* At(int x, int y) const
    {
        return &pixels[(static_cast<size_t>(y) * width + x) * 4];
    }
};

// Second half of both readers, called once the header has been read. The format is set first
// because PNG_IMAGE_SIZE depends on it; RGBA then gives four bytes for each pixel, with no padding
// between rows.
std::optional<Rgba> FinishPng(png_image& image)
{
    image.format = PNG_FORMAT_RGBA;
    Rgba picture{static_cast<int>(image.width), static_cast<int>(image.height), {}};
    picture.pixels.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr) == 0)
        return std::nullopt;
    return picture;
}

std::optional<Rgba> ReadPng(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return std::nullopt;
    return FinishPng(image);
}

std::optional<Rgba> DecodePng(const uint8_t* bytes, size_t size)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes, size) == 0) return std::nullopt;
    return FinishPng(image);
}

// One image of a Windows icon file, as its directory entry announces it and decoded.
struct IconImage {
    int side = 0;
    bool png = false;
    // True for a PNG image as well, which carries no separate mask that could disagree.
    bool maskMatchesAlpha = false;
    // Empty when the image could not be decoded or was in neither known form.
    std::optional<Rgba> picture;
};

constexpr uint8_t PNG_SIGNATURE[] = {0x89, 'P', 'N', 'G'};

// A bitmap image: a 40-byte header with twice the height, 32-bit BGRA rows bottom first, then the
// one-bit mask rows, each padded to four bytes.
IconImage DecodeIconBitmap(const uint8_t* bytes, int side)
{
    IconImage image{side, false, true, Rgba{side, side, {}}};
    const uint8_t* colour = bytes + 40;
    // Whole 32-bit groups: a side of 16 or 24 takes 4 bytes a row, a side of 48 takes 8.
    int maskRow = (side + 31) / 32 * 4;
    const uint8_t* mask = colour + side * side * 4;
    image.picture->pixels.resize(static_cast<size_t>(side) * side * 4);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const uint8_t* from = colour + ((side - 1 - y) * side + x) * 4;
            uint8_t* to = &image.picture->pixels[(static_cast<size_t>(y) * side + x) * 4];
            to[0] = from[2], to[1] = from[1], to[2] = from[0], to[3] = from[3];
            // The mask's leftmost pixel is the highest bit: x = 10 is bit 0x20 of the row's second
            // byte. A set bit means transparent, and it must be set exactly where alpha is 0;
            // partly covered pixels count as drawn.
            bool clear = (mask[(side - 1 - y) * maskRow + x / 8] & (0x80 >> (x % 8))) != 0;
            if (clear != (to[3] == 0)) image.maskMatchesAlpha = false;
        }
    }
    return image;
}

std::vector<IconImage> ReadIconFile(const std::vector<uint8_t>& bytes)
{
    std::vector<IconImage> images;
    if (bytes.size() < 6 || Read16(bytes, 0) != 0 || Read16(bytes, 2) != 1) return images;
    // A 6-byte header is followed by entries of 16 bytes. The loop ends at the announced count or
    // at the end of the file, whichever comes first.
    for (size_t entry = 6; entry < 6 + 16 * Read16(bytes, 4) && entry + 16 <= bytes.size();
         entry += 16) {
        // One byte cannot hold 256, so the format writes it as 0.
        int side = bytes[entry] == 0 ? 256 : bytes[entry];
        size_t size = Read32(bytes, entry + 8), offset = Read32(bytes, entry + 12);
        // One entry that points past the end or is not 32-bit discards the whole list, which then
        // fails the comparison of sizes.
        if (offset + size > bytes.size() || Read16(bytes, entry + 6) != 32) return {};
        const uint8_t* data = bytes.data() + offset;
        if (std::equal(std::begin(PNG_SIGNATURE), std::end(PNG_SIGNATURE), data)) {
            images.push_back({side, true, true, DecodePng(data, size)});
        } else if (Read32(bytes, offset) == 40 && Read32(bytes, offset + 4) == uint32_t(side) &&
                   Read32(bytes, offset + 8) == uint32_t(2 * side) &&
                   size >= size_t(40 + side * side * 4 + (side + 31) / 32 * 4 * side)) {
            // Reached only if the entry is large enough for header, colours and mask, as the
            // decoder checks no bounds: for 16 pixels, 40 + 1024 + 64 = 1128 bytes. The height is
            // announced doubled because it covers colours and mask together.
            images.push_back(DecodeIconBitmap(data, side));
        } else {
            // Kept without a picture, so that the size still appears in the list and the failure
            // can name it.
            images.push_back({side, false, false, std::nullopt});
        }
    }
    return images;
}

// The still ship's drawn pixels in CHAR.
Box ShipInk(const Picture& sprites)
{
    constexpr Box ship = ShipFrame(0);
    Box ink{ship.right, ship.bottom, ship.left, ship.top};
    for (int y = ship.top; y < ship.bottom; ++y) {
        for (int x = ship.left; x < ship.right; ++x) {
            if (sprites.At(x, y) == CHAR_KEY) continue;
            ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1),
                   std::max(ink.bottom, y + 1)};
        }
    }
    return ink;
}

TEST_F(Assets, IconIsTheStillShipScaledByWholePixelsOnTransparency)
{
    Box ink = ShipInk(*sprites);
    int inkWidth = ink.right - ink.left, inkHeight = ink.bottom - ink.top;
    // The process number keeps test programs running side by side from writing over each other's
    // file.
    std::string path = "/tmp/torvak_icon_" + std::to_string(getpid()) + ".png";
    for (int size : {32, 48, 64, 128, 256}) {
        ASSERT_EQ(std::system((std::string(TORVAK_ART_PROGRAM) + " --icon " + std::to_string(size) +
                               " " + path)
                                  .c_str()),
                  0);
        auto icon = ReadPng(path);
        // Removed before the checks, so that a failed assertion leaves no file behind.
        std::remove(path.c_str());
        ASSERT_TRUE(icon) << size;
        ASSERT_EQ(icon->width, size);
        ASSERT_EQ(icon->height, size);
        // As large as whole pixels allow, and centred.
        int scale = size / std::max(inkWidth, inkHeight);
        // A ship of 28x30 drawn pixels at size 64 would be scaled by 2 and start at left 4, top 2.
        // Halving drops an odd pixel, hence the allowance of 1 below.
        int left = (size - inkWidth * scale) / 2, top = (size - inkHeight * scale) / 2;
        EXPECT_LE(std::abs(size - 2 * left - inkWidth * scale), 1) << size;
        EXPECT_LE(std::abs(size - 2 * top - inkHeight * scale), 1) << size;
        int wrong = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                int sx = ink.left + (x - left) / scale, sy = ink.top + (y - top) / scale;
                // The comparison with left and top cannot be left out: integer division rounds
                // towards zero, so with left 4 and scale 2, x = 3 would also land on the ship's
                // first column.
                bool inside = x >= left && y >= top && sx < ink.right && sy < ink.bottom;
                int index = inside ? sprites->At(sx, sy) : CHAR_KEY;
                const uint8_t* pixel = icon->At(x, y);
                // A transparent pixel may hold any colour; a drawn one must be fully opaque and
                // match the palette exactly.
                bool right = index == CHAR_KEY
                                 ? pixel[3] == 0
                                 : pixel[3] == 255 &&
                                       Rgb{pixel[0], pixel[1], pixel[2]} == sprites->table[index];
                wrong += right ? 0 : 1;
            }
        }
        EXPECT_EQ(wrong, 0) << "pixels of the " << size << " icon unlike the ship at " << scale
                            << " times";
    }
}

// Where the ship is drawn on an icon and its colour, from the pixels' coverage.
struct Look {
    // The centre is a fraction of the icon's side and cover the share of its area, so icons of
    // different sizes can be compared directly.
    double centreX = 0;
    double centreY = 0;
    double cover = 0;
    std::array<double, 3> colour{};
};

Look LookOf(const Rgba& icon)
{
    Look look;
    for (int y = 0; y < icon.height; ++y) {
        for (int x = 0; x < icon.width; ++x) {
            const uint8_t* pixel = icon.At(x, y);
            double alpha = pixel[3] / 255.0;
            look.cover += alpha;
            // Half a pixel is added to measure from the pixel's middle; otherwise the centre would
            // shift with the size of the icon.
            look.centreX += alpha * (x + 0.5);
            look.centreY += alpha * (y + 0.5);
            for (int channel = 0; channel < 3; ++channel)
                look.colour[channel] += alpha * pixel[channel];
        }
    }
    // The order matters: centre and colour are divided by the summed coverage, and only then does
    // cover itself become a share of the area. An icon without a single covered pixel would divide
    // by zero.
    look.centreX /= look.cover * icon.width;
    look.centreY /= look.cover * icon.height;
    for (double& channel : look.colour) channel /= look.cover;
    look.cover /= icon.width * icon.height;
    return look;
}

// The ship's pixels once each, centred in the smallest square that holds them.
Rgba ShipSquare(const Picture& sprites)
{
    Box ink = ShipInk(sprites);
    int width = ink.right - ink.left, height = ink.bottom - ink.top;
    int side = std::max(width, height);
    Rgba square{side, side, std::vector<uint8_t>(static_cast<size_t>(side) * side * 4, 0)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int index = sprites.At(ink.left + x, ink.top + y);
            // Skipped pixels keep the zeros the square was filled with, and so stay transparent.
            if (index == CHAR_KEY) continue;
            const Rgb& colour = sprites.table[index];
            uint8_t* pixel = &square.pixels[(static_cast<size_t>(y + (side - height) / 2) * side +
                                             x + (side - width) / 2) *
                                            4];
            pixel[0] = static_cast<uint8_t>(colour.red);
            pixel[1] = static_cast<uint8_t>(colour.green);
            pixel[2] = static_cast<uint8_t>(colour.blue);
            pixel[3] = 255;
        }
    }
    return square;
}

// Every size Windows asks for, the largest as PNG; from 32 pixels the desktop icon itself, below
// the ship's own size the ship averaged down: in the same place, as much of the square and the
// same colour as the ship in its own square.
TEST_F(Assets, WindowsIconHoldsTheShipAtEverySize)
{
    std::vector<IconImage> images = ReadIconFile(ReadFile(AssetPath("torvak.ico")));
    std::vector<int> sides;
    for (const IconImage& image : images) sides.push_back(image.side);
    ASSERT_EQ(sides, (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));
    std::string path = "/tmp/torvak_icon_" + std::to_string(getpid()) + ".png";
    for (const IconImage& image : images) {
        ASSERT_TRUE(image.picture) << image.side;
        EXPECT_EQ(image.png, image.side == 256) << image.side;
        EXPECT_TRUE(image.maskMatchesAlpha) << image.side;
        // Smaller images are not whole-pixel enlargements of the ship; they are measured in the
        // second loop instead.
        if (image.side < 32) continue;
        ASSERT_EQ(std::system((std::string(TORVAK_ART_PROGRAM) + " --icon " +
                               std::to_string(image.side) + " " + path)
                                  .c_str()),
                  0);
        auto drawn = ReadPng(path);
        std::remove(path.c_str());
        ASSERT_TRUE(drawn);
        EXPECT_TRUE(drawn->pixels == image.picture->pixels) << image.side;
    }
    Look ship = LookOf(ShipSquare(*sprites));
    for (const IconImage& image : images) {
        if (image.side >= 32) continue;
        Look small = LookOf(*image.picture);
        // Half a pixel of the small icon: 0.03125 of the side at 16 pixels, about 0.021 at 24.
        EXPECT_NEAR(small.centreX, ship.centreX, 0.5 / image.side) << image.side;
        EXPECT_NEAR(small.centreY, ship.centreY, 0.5 / image.side) << image.side;
        EXPECT_NEAR(small.cover, ship.cover, 0.01) << image.side;
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(small.colour[channel], ship.colour[channel], 2) << image.side;
    }
}

// Any change to the art program's drawing or to a committed file fails here until the two agree
// byte for byte.
TEST_F(Assets, CommittedFilesAreWhatTheArtProgramDraws)
{
    // A writable array, not a pointer to a literal, as mkdtemp replaces the X's in place with the
    // name it made.
    char pattern[] = "/tmp/torvak_art_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string directory = pattern;
    ASSERT_EQ(std::system((std::string(TORVAK_ART_PROGRAM) + " " + directory).c_str()), 0);
    for (const char* name : {"BACKIMG", "CHAR", "STRINGS", "TITLE"}) {
        std::string drawn = directory + "/" + name + ".bmp";
        // EXPECT_TRUE around the comparison keeps a mismatch from printing both files' bytes.
        EXPECT_TRUE(ReadFile(drawn) == Load(name).bytes) << name << " is out of date";
        std::remove(drawn.c_str());
    }
    std::string icon = directory + "/torvak.ico";
    EXPECT_TRUE(ReadFile(icon) == ReadFile(AssetPath("torvak.ico"))) << "torvak.ico is out of date";
    std::remove(icon.c_str());
    // Removes the directory only if it is empty, which is why each drawn file is deleted first.
    rmdir(directory.c_str());
}

}  // namespace
