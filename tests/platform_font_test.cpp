// Fonts and text on 8-bit targets: cell height, colour, Shift-JIS, italics, face choice, clipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "platform/ddraw.h"
#include "platform/gdi.h"
#include "platform/standin/gdi_objects.h"
#include "platform/headless/font_probes.h"
#include "platform/headless/test_controls.h"

namespace {
// Nine Shift-JIS bytes, so the name goes with the SHIFTJIS_CHARSET that Description sets and fits
// well within the LF_FACESIZE - 1 bytes copied there.
constexpr const char* MS_MINCHO = "\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9";
constexpr const char* IPA_MINCHO_FILE = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf";
// A COLORREF is laid out 0x00BBGGRR, so this is red 0, green 255, blue 255, the same colour SetUp
// writes as {0, 255, 255} in a PALETTEENTRY, which starts with red.
constexpr COLORREF TEXT_COLOUR = 0x00FFFF00;  // the game-over texts' cyan
constexpr BYTE TEXT_INDEX = 77;               // where the test palette holds that cyan
// Marks a pixel nothing has drawn on. It must differ from each index the tests paint with
// (TEXT_INDEX, BITMAP_CYAN), because InkOf takes any other value for a stroke.
constexpr BYTE SENTINEL = 3;
constexpr int TARGET_WIDTH = 640;
constexpr int TARGET_HEIGHT = 480;

// A positive height asks for the cell, a negative one for the em. strncpy adds no terminator to a
// name that fills its limit, so the zeroed struct and the LF_FACESIZE - 1 bound keep the last byte
// 0.
LOGFONTA Description(LONG height, const char* face = MS_MINCHO, BYTE italic = 0)
{
    LOGFONTA font{};
    font.lfHeight = height;
    font.lfWeight = FW_NORMAL;
    font.lfItalic = italic;
    font.lfCharSet = SHIFTJIS_CHARSET;
    std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return font;
}

// The rows and columns that strokes reached in a plain 8-bit buffer.
struct Ink {
    int count = 0;
    // The extremes start inverted so that the first stroke pixel sets all four. With no ink they
    // stay that way, which is why height() tests count first: INT_MIN - INT_MAX would overflow.
    int top = INT_MAX;
    int bottom = INT_MIN;
    int left = INT_MAX;
    int right = INT_MIN;
    int height() const { return count == 0 ? 0 : bottom - top + 1; }
};

// The buffer must be packed, with rows exactly width bytes apart. At width 640, index 12810 is
// column 10 of row 20.
Ink InkOf(const std::vector<BYTE>& pixels, int width)
{
    Ink ink;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (pixels[i] == SENTINEL) {
            continue;
        }
        int x = static_cast<int>(i % width);
        int y = static_cast<int>(i / width);
        ++ink.count;
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
    }
    return ink;
}

// Draws onto a fresh 640x480 buffer of sentinels with a font made for the call.
std::vector<BYTE> Drawn(const LOGFONTA& description, const char* text, int x, int y)
{
    std::vector<BYTE> pixels(TARGET_WIDTH * TARGET_HEIGHT, SENTINEL);
    HFONT font = CreateFontIndirectA(&description);
    // TARGET_WIDTH is passed twice, as the width to clip to and as the distance between rows. They
    // are equal here, so the result can go straight to InkOf; TextIsClippedToTheTarget makes them
    // differ.
    platform::DrawFontText(*font, TEXT_INDEX, pixels.data(), TARGET_WIDTH, TARGET_HEIGHT,
                           TARGET_WIDTH, x, y, text, static_cast<int>(std::strlen(text)));
    DeleteObject(font);
    return pixels;
}

// The face is reached through the font, so its facts are read before the font is deleted.
platform::FontFaceFacts FactsOf(const LOGFONTA& description)
{
    HFONT font = CreateFontIndirectA(&description);
    platform::FontFaceFacts facts = platform::DescribeFontFace(font->face);
    DeleteObject(font);
    return facts;
}

// A display whose palette is greys, but for one cyan, with a 640x480 off-screen target.
class FontTest : public ::testing::Test {
protected:
    // A failed ASSERT returns from here at once and leaves the later pointers null. GoogleTest
    // still calls TearDown after that, which is why each Release there is guarded.
    void SetUp() override
    {
        testing_controls::ResetPlatform();
        ASSERT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&ddraw), IID_IDirectDraw7,
                                     nullptr),
                  S_OK);
        DDSURFACEDESC2 description{};
        description.dwSize = sizeof(description);
        description.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        description.dwBackBufferCount = 1;
        description.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        ASSERT_EQ(ddraw->CreateSurface(&description, &primary, nullptr), S_OK);
        PALETTEENTRY entries[256];
        for (int i = 0; i < 256; ++i) {
            BYTE grey = static_cast<BYTE>(i);
            entries[i] = {grey, grey, grey, 0};
        }
        // Replaces one step of the grey ramp. Greys have equal channels, so none comes near a
        // colour with little red and much green and blue, and this entry stays the nearest match
        // for cyan and its neighbours.
        entries[TEXT_INDEX] = {0, 255, 255, 0};
        ASSERT_EQ(ddraw->CreatePalette(DDPCAPS_8BIT, entries, &palette, nullptr), S_OK);
        ASSERT_EQ(primary->SetPalette(palette), S_OK);
        // The description is reused. Assigning the flags afresh drops DDSD_BACKBUFFERCOUNT, so the
        // count of 1 left over from the primary surface is no longer marked as valid.
        description.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        description.dwWidth = TARGET_WIDTH;
        description.dwHeight = TARGET_HEIGHT;
        description.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        ASSERT_EQ(ddraw->CreateSurface(&description, &target, nullptr), S_OK);
        std::ranges::fill(testing_controls::SurfaceMemory(target), SENTINEL);
        // Counted last, so that objects alive after set-up are part of the baseline and a test
        // compares only what it made itself.
        gdiObjectsBefore = testing_controls::LiveGdiObjects();
    }

    void TearDown() override
    {
        if (target != nullptr) {
            target->Release();
        }
        if (primary != nullptr) {
            primary->Release();
        }
        if (palette != nullptr) {
            palette->Release();
        }
        if (ddraw != nullptr) {
            ddraw->Release();
        }
        testing_controls::ResetPlatform();
    }

    // What the game's text drawing does on the target, step for step.
    void DrawOnTarget(int x, int y, const char* text, COLORREF colour, LONG height)
    {
        LOGFONTA description = Description(height);
        HFONT font = CreateFontIndirectA(&description);
        HDC context = nullptr;
        ASSERT_EQ(target->GetDC(&context), S_OK);
        // The font that was selected before is kept and put back ahead of ReleaseDC and
        // DeleteObject, since GDI does not allow a font to be deleted while a context still has it
        // selected.
        HGDIOBJ previous = SelectObject(context, font);
        SetBkMode(context, TRANSPARENT);
        SetTextColor(context, colour);
        EXPECT_TRUE(TextOutA(context, x, y, text, static_cast<int>(std::strlen(text))));
        SelectObject(context, previous);
        target->ReleaseDC(context);
        DeleteObject(font);
    }

    IDirectDraw7* ddraw = nullptr;
    IDirectDrawSurface7* primary = nullptr;
    IDirectDrawPalette* palette = nullptr;
    IDirectDrawSurface7* target = nullptr;
    int gdiObjectsBefore = 0;
};

// Takes the display set-up from FontTest and adds the cell height as a parameter, so each height
// runs on a freshly reset platform.
class CellHeightTest : public FontTest, public ::testing::WithParamInterface<LONG> {};

// The cell is as tall as asked, and the strokes stay inside it around the face's baseline.
TEST_P(CellHeightTest, PositiveHeightIsTheCell)
{
    const LONG height = GetParam();
    const int top = 20;
    platform::FontFaceFacts facts = FactsOf(Description(height));
    EXPECT_NEAR(facts.cellHeight, height, 1);

    // The three characters together reach both high and low in the cell. For height 128 the ink
    // must lie in rows 20 to 147 and span more than 64 of them.
    Ink tallAndDeep = InkOf(Drawn(Description(height), "Hg|", 10, top), TARGET_WIDTH);
    EXPECT_GE(tallAndDeep.top, top);
    EXPECT_LT(tallAndDeep.bottom, top + height);
    EXPECT_GT(tallAndDeep.height(), height / 2);

    // The baseline lies between the foot of a capital and the tail of a descender.
    const int baseline = top + facts.ascent;
    // The ascent counts rows from the cell's top to the baseline. Were it 50 in a 64-pixel cell,
    // the baseline would be row 70: "H" must end at row 69 or above, and "g" must reach row 70 or
    // below.
    EXPECT_LT(InkOf(Drawn(Description(height), "H", 10, top), TARGET_WIDTH).bottom, baseline);
    EXPECT_GE(InkOf(Drawn(Description(height), "g", 10, top), TARGET_WIDTH).bottom, baseline);
}

INSTANTIATE_TEST_SUITE_P(Heights, CellHeightTest, ::testing::Values(16, 64, 128));

TEST_F(FontTest, StrokesScaleWithTheHeightAndANegativeHeightIsTheEm)
{
    Ink small = InkOf(Drawn(Description(64), "Hg", 0, 0), TARGET_WIDTH);
    Ink large = InkOf(Drawn(Description(128), "Hg", 0, 0), TARGET_WIDTH);
    // Doubling the small height also doubles its rounding, so one row of error there is two here;
    // the tolerance of 3 leaves room for that.
    EXPECT_NEAR(large.height(), 2 * small.height(), 3);

    // The em leaves out the internal leading, so an em of 64 needs a taller cell.
    platform::FontFaceFacts em = FactsOf(Description(-64));
    EXPECT_GT(em.cellHeight, 64);
    EXPECT_GT(InkOf(Drawn(Description(-64), "Hg", 0, 0), TARGET_WIDTH).height(), small.height());
}

TEST_F(FontTest, OnlyTheNearestIndexOfTheTextColourIsWritten)
{
    // Off the palette's cyan by 12, 15 and 5 in red, green and blue, so no entry matches exactly
    // and the nearest has to be searched for.
    const COLORREF nearCyan = RGB(12, 240, 250);
    for (COLORREF colour : {TEXT_COLOUR, nearCyan}) {
        // Wiped for each colour, or strokes left from the first pass would satisfy the count in
        // the second.
        std::ranges::fill(testing_controls::SurfaceMemory(target), SENTINEL);
        DrawOnTarget(30, 180, "Game Over", colour, 128);
        DrawOnTarget(100, 300, "SCORE 00000100", colour, 64);
        int strokes = 0;
        int foreign = 0;
        for (BYTE pixel : testing_controls::SurfaceMemory(target)) {
            // Each comparison adds 0 or 1. A blended edge or a painted background would show up as
            // an index that is neither the text's nor the sentinel, and so count as foreign.
            strokes += pixel == TEXT_INDEX;
            foreign += pixel != TEXT_INDEX && pixel != SENTINEL;
        }
        EXPECT_GT(strokes, 5000) << "colour " << std::hex << colour;
        EXPECT_EQ(foreign, 0) << "no anti-aliasing, no background";
    }
    EXPECT_EQ(testing_controls::LiveGdiObjects(), gdiObjectsBefore);
}

TEST_F(FontTest, AMemoryContextPaintsInTheNearestColourOfItsBitmap)
{
    constexpr BYTE BITMAP_CYAN = 9;
    auto* bitmap = new Bitmap;
    bitmap->width = 200;
    bitmap->height = 100;
    bitmap->pixels.assign(200 * 100, SENTINEL);
    // Holds 250 where the text colour has 255, so the text can take this index only by nearness,
    // not by equality.
    bitmap->colours[BITMAP_CYAN] = {0, 250, 250, 0};
    HDC context = CreateCompatibleDC(nullptr);
    HGDIOBJ previousBitmap = SelectObject(context, bitmap);
    SetTextColor(context, TEXT_COLOUR);
    EXPECT_TRUE(TextOutA(context, 5, 5, "Game", 4));
    // Takes the bitmap out of the context before the context goes. The bitmap itself must live on
    // until its pixels have been read below.
    SelectObject(context, previousBitmap);
    DeleteDC(context);

    Ink ink = InkOf(bitmap->pixels, bitmap->width);
    EXPECT_GT(ink.count, 0);
    // InkOf counts every pixel that is not the sentinel, so equal counts mean that no index but
    // BITMAP_CYAN was written.
    EXPECT_EQ(std::count(bitmap->pixels.begin(), bitmap->pixels.end(), BITMAP_CYAN), ink.count);
    DeleteObject(bitmap);
}

TEST_F(FontTest, ModeAndColourSettersAnswerThePreviousValue)
{
    HDC context = nullptr;
    ASSERT_EQ(target->GetDC(&context), S_OK);
    EXPECT_EQ(SetBkMode(context, TRANSPARENT), OPAQUE);
    // 7 is neither TRANSPARENT nor OPAQUE: the call answers 0 and changes nothing, as the next
    // call shows by still answering TRANSPARENT.
    EXPECT_EQ(SetBkMode(context, 7), 0);
    EXPECT_EQ(SetBkMode(context, OPAQUE), TRANSPARENT);
    EXPECT_EQ(SetTextColor(context, TEXT_COLOUR), 0u);
    EXPECT_EQ(SetTextColor(context, RGB(1, 2, 3)), TEXT_COLOUR);
    target->ReleaseDC(context);
    EXPECT_EQ(SetBkMode(nullptr, TRANSPARENT), 0);
    EXPECT_EQ(SetTextColor(nullptr, 0), CLR_INVALID);
}

TEST_F(FontTest, WithoutAFontTheDefaultFaceDraws)
{
    testing_controls::FailOperation(testing_controls::FailurePoint::CreateFontIndirectA, E_FAIL);
    LOGFONTA description = Description(128);
    EXPECT_EQ(CreateFontIndirectA(&description), nullptr);
    EXPECT_EQ(CreateFontIndirectA(nullptr), nullptr);

    HDC context = nullptr;
    ASSERT_EQ(target->GetDC(&context), S_OK);
    // No font is selected and the mode stays at a new context's OPAQUE, yet the comparison below
    // expects strokes alone, without a painted background.
    SetTextColor(context, TEXT_COLOUR);
    EXPECT_TRUE(TextOutA(context, 0, 0, "Game Over", 9));
    target->ReleaseDC(context);
    Ink ink = InkOf(testing_controls::SurfaceMemory(target), TARGET_WIDTH);
    EXPECT_GT(ink.count, 0);
    EXPECT_LT(ink.bottom, 16) << "the default cell is 16 pixels high";
    // Must come before Drawn, which creates a font of its own and dereferences it without a check.
    testing_controls::ClearFailures();
    EXPECT_EQ(testing_controls::SurfaceMemory(target),
              Drawn(Description(16, ""), "Game Over", 0, 0))
        << "the default face: a 16-pixel cell of a Japanese face";
}

// A height of 0 asks for the default cell; past 4096 pixels either way the size stops growing.
TEST_F(FontTest, HeightsOfZeroAndBeyondTheLargestAreReadAsTheirNearest)
{
    struct HeightCase {
        LONG height;
        LONG readAs;
    };
    // The smallest LONG has no positive counterpart, so negating it to get a size would overflow;
    // it has to be limited to -4096 first.
    const HeightCase cases[] = {
        {0, 16},
        {5000, 4096},
        {std::numeric_limits<LONG>::max(), 4096},
        {std::numeric_limits<LONG>::min(), -4096},
    };
    for (const HeightCase& item : cases) {
        platform::FontFaceFacts facts = FactsOf(Description(item.height));
        platform::FontFaceFacts expected = FactsOf(Description(item.readAs));
        EXPECT_EQ(facts.cellHeight, expected.cellHeight) << item.height;
        EXPECT_EQ(facts.ascent, expected.ascent) << item.height;
    }
    // Shows that 4096 is itself still honoured, and that the limit does not set in one step
    // earlier.
    EXPECT_GT(FactsOf(Description(4096)).cellHeight, FactsOf(Description(4095)).cellHeight);
}

// Both strings must give identical buffers when drawn with the same font at the same place.
struct SameAsCase {
    const char* text;
    const char* drawsLike;
};

// Bytes that start no Shift-JIS character are stepped over, the rest of the text still draws.
TEST_F(FontTest, UndecodableBytesAreSkipped)
{
    // The literals are split because a hex escape takes in every hex digit after it, and "B" is
    // one. The cases cover bytes that cannot start a character, a lead byte at the end of the
    // text, and a lead byte followed by an invalid second byte. In the last kind only the lead
    // byte is dropped: the space or \x7F after it is still drawn as itself.
    const SameAsCase cases[] = {
        {"A\x80"
         "B",
         "AB"},
        {"A\xA0"
         "B",
         "AB"},
        {"A\xFD\xFE\xFF"
         "B",
         "AB"},
        {"AB\x82", "AB"},
        {"A\x81 B", "A B"},
        {"A\x81\x7F"
         "B",
         "A\x7F"
         "B"},
    };
    const LOGFONTA font = Description(64);
    for (const SameAsCase& item : cases) {
        EXPECT_EQ(Drawn(font, item.text, 10, 10), Drawn(font, item.drawsLike, 10, 10))
            << "text " << ::testing::PrintToString(std::string(item.text));
    }
}

// Each character draws its own glyph, not the box of a missing one; neither byte of a
// double-byte character would draw anything on its own.
TEST_F(FontTest, DoubleByteAndHalfWidthCharactersDrawTheirGlyphs)
{
    struct Pair {
        const char* first;
        const char* second;
    };
    const Pair pairs[] = {
        {"\x82\xA0", "\x82\xA2"},  // two hiragana
        {"\x96\xBE", "\x92\xA9"},  // two kanji
        {"\xB1", "\xB2"},          // two half-width katakana
    };
    for (const Pair& pair : pairs) {
        // The unknown family goes through the fallback choice, which must also end at a face with
        // Japanese glyphs. Two missing characters would draw the same box, and the inequality
        // below would fail.
        for (const char* face : {MS_MINCHO, "NoSuchFamily"}) {
            std::vector<BYTE> first = Drawn(Description(64, face), pair.first, 10, 10);
            std::vector<BYTE> second = Drawn(Description(64, face), pair.second, 10, 10);
            EXPECT_GT(InkOf(first, TARGET_WIDTH).count, 0) << face;
            EXPECT_NE(first, second)
                << ::testing::PrintToString(std::string(pair.first)) << " in " << face;
        }
    }
    Ink pair = InkOf(Drawn(Description(64), "\x82\xA0\x82\xA0", 10, 10), TARGET_WIDTH);
    Ink one = InkOf(Drawn(Description(64), "\x82\xA0", 10, 10), TARGET_WIDTH);
    // Twice the ink means that the second glyph is whole and does not overlap the first. A
    // half-width advance in a 64-pixel cell is about 32 pixels at most, too little for the margin
    // of 40 below.
    EXPECT_EQ(pair.count, 2 * one.count);
    EXPECT_GT(pair.right, one.right + 40) << "the pen advanced by a full-width character";
}

TEST_F(FontTest, ItalicSlantsTheSameCell)
{
    std::vector<BYTE> upright = Drawn(Description(64, MS_MINCHO, 0), "Game Over", 10, 10);
    std::vector<BYTE> italic = Drawn(Description(64, MS_MINCHO, 1), "Game Over", 10, 10);
    EXPECT_NE(upright, italic);
    Ink straight = InkOf(upright, TARGET_WIDTH);
    Ink slanted = InkOf(italic, TARGET_WIDTH);
    EXPECT_NEAR(slanted.top, straight.top, 1);
    EXPECT_NEAR(slanted.bottom, straight.bottom, 1);
    EXPECT_EQ(FactsOf(Description(64, MS_MINCHO, 1)).cellHeight,
              FactsOf(Description(64, MS_MINCHO, 0)).cellHeight);

    // A vertical stroke leans right as it rises.
    auto leftmostInRow = [](const std::vector<BYTE>& pixels, int row) {
        auto begin = pixels.begin() + row * TARGET_WIDTH;
        return std::find_if(begin, begin + TARGET_WIDTH, [](BYTE p) { return p != SENTINEL; }) -
               begin;
    };
    std::vector<BYTE> bar = Drawn(Description(64, MS_MINCHO, 1), "|", 100, 10);
    Ink barInk = InkOf(bar, TARGET_WIDTH);
    EXPECT_GT(leftmostInRow(bar, barInk.top), leftmostInRow(bar, barInk.bottom) + 5);
}

TEST_F(FontTest, MinchoNamesAreServedByIpaMincho)
{
    if (!std::filesystem::exists(IPA_MINCHO_FILE)) {
        GTEST_SKIP() << "IPA Mincho is not installed";
    }
    for (BYTE italic : {0, 1}) {
        LOGFONTA game = Description(64, MS_MINCHO, italic);
        // Kept alive through the inner loop, so that its face is still open when the face of each
        // other name is compared with it.
        HFONT served = CreateFontIndirectA(&game);
        for (const char* face : {MS_MINCHO, "MS Mincho", "\x96\xBE\x92\xA9"}) {
            LOGFONTA description = Description(64, face, italic);
            HFONT font = CreateFontIndirectA(&description);
            EXPECT_EQ(platform::DescribeFontFace(font->face).family, "IPAMincho")
                << ::testing::PrintToString(std::string(face)) << " italic " << int{italic};
            EXPECT_EQ(font->face, served->face) << "one face per file and size";
            DeleteObject(font);
        }
        DeleteObject(served);
    }
}

// The position is relative to the window's corner, and visible tells whether any ink should fall
// inside the window.
struct Placement {
    int x;
    int y;
    bool visible;
};

// Text straddling each edge of a 100x100 window into a larger buffer writes there what it would
// unclipped, and nothing outside the window.
TEST_F(FontTest, TextIsClippedToTheTarget)
{
    constexpr int BUFFER_SIDE = 300;
    constexpr int WINDOW_AT = 100;
    constexpr int WINDOW_SIDE = 100;
    // Large enough to hold the text whole at every visible placement.
    constexpr int REFERENCE_SIDE = 1000;
    // The window's corner in the reference buffer. Placement {-40, 20} is drawn at (360, 420)
    // there, and the 100x100 block from (400, 400) is what the window should show.
    constexpr int REFERENCE_AT = 400;
    // The extreme positions would overflow an int if an advance or a height were simply added.
    // They are marked not visible, which also keeps them out of the REFERENCE_AT sums below.
    const Placement placements[] = {
        {-40, 20, true},           {60, 20, true},
        {20, -50, true},           {20, 60, true},
        {-60, -60, true},          {INT_MAX - 5, 10, false},
        {INT_MIN, INT_MIN, false}, {10, INT_MAX, false},
        {-400, 20, false},
    };
    LOGFONTA description = Description(128);
    HFONT font = CreateFontIndirectA(&description);
    for (const Placement& place : placements) {
        std::vector<BYTE> buffer(BUFFER_SIDE * BUFFER_SIDE, SENTINEL);
        // Points at byte 30100, row 100 and column 100 of the 300-wide buffer. The sentinel margin
        // on all four sides reveals a write outside the window.
        BYTE* window = buffer.data() + WINDOW_AT * BUFFER_SIDE + WINDOW_AT;
        platform::DrawFontText(*font, TEXT_INDEX, window, WINDOW_SIDE, WINDOW_SIDE, BUFFER_SIDE,
                               place.x, place.y, "WM", 2);
        std::vector<BYTE> expected(BUFFER_SIDE * BUFFER_SIDE, SENTINEL);
        if (place.visible) {
            std::vector<BYTE> whole(REFERENCE_SIDE * REFERENCE_SIDE, SENTINEL);
            platform::DrawFontText(*font, TEXT_INDEX, whole.data(), REFERENCE_SIDE, REFERENCE_SIDE,
                                   REFERENCE_SIDE, REFERENCE_AT + place.x, REFERENCE_AT + place.y,
                                   "WM", 2);
            for (int row = 0; row < WINDOW_SIDE; ++row) {
                auto from = whole.begin() + (REFERENCE_AT + row) * REFERENCE_SIDE + REFERENCE_AT;
                std::copy(from, from + WINDOW_SIDE,
                          expected.begin() + (WINDOW_AT + row) * BUFFER_SIDE + WINDOW_AT);
            }
            // Without this, a placement that drew nothing at all would match an empty expectation
            // and pass.
            EXPECT_GT(InkOf(expected, BUFFER_SIDE).count, 0) << place.x << "," << place.y;
        }
        EXPECT_EQ(buffer, expected) << place.x << "," << place.y;
    }
    DeleteObject(font);
}

// The game makes and deletes both fonts every frame of its five-second game-over display.
TEST_F(FontTest, FontsMadeEveryFrameLeaveNothingBehind)
{
    constexpr int FRAMES = 300;
    // This first round opens the faces for both sizes before they are counted, so any rise during
    // the loop means that a face was opened again instead of reused.
    DrawOnTarget(30, 180, "Game Over", TEXT_COLOUR, 128);
    DrawOnTarget(100, 300, "SCORE 00000100", TEXT_COLOUR, 64);
    const int facesOpened = platform::OpenFaceCount();
    const std::vector<BYTE> firstFrame = testing_controls::SurfaceMemory(target);
    for (int frame = 0; frame < FRAMES; ++frame) {
        // Cleared each time, so the last frame has to draw the whole picture itself to equal the
        // first.
        std::ranges::fill(testing_controls::SurfaceMemory(target), SENTINEL);
        DrawOnTarget(30, 180, "Game Over", TEXT_COLOUR, 128);
        DrawOnTarget(100, 300, "SCORE 00000100", TEXT_COLOUR, 64);
    }
    EXPECT_EQ(testing_controls::SurfaceMemory(target), firstFrame);
    EXPECT_EQ(platform::OpenFaceCount(), facesOpened);
    EXPECT_EQ(testing_controls::LiveGdiObjects(), gdiObjectsBefore);
    // Each GetDC must have been matched by a ReleaseDC, leaving no context out on the surface.
    EXPECT_FALSE(testing_controls::SurfaceContextOut(target));
}
}  // namespace
