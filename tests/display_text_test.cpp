// The bitmap font's glyphs on the back buffer, and GDI text with a font made per call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/text.h"
#include "platform/headless/test_controls.h"
#include "tests/support/headless_game.h"

namespace {
using headless::CountSurfaceIndex;
using headless::SurfaceIndex;

// Draws text on the back buffer by both routes, DrawBitmapText and DrawGdiText, and judges the
// result by the palette indices of its pixels. The fixture first fills the buffer with one known
// index, so untouched pixels can be told from painted ones. For bitmap text the expected picture
// is rebuilt from the strings sheet and compared pixel by pixel. The strokes of GDI text are not
// known beforehand, so those tests count pixels or compare digests, and check that no font or
// context is left over.
constexpr int CELL_WIDTH = 8;
constexpr int CELL_HEIGHT = 16;
// Sheet pixels of this index are transparent: what lay under the glyph stays visible.
constexpr BYTE KEY_INDEX = 145;
constexpr BYTE UNDER = 7;
// Fills a surface after it has been lost and restored, so it takes the place of UNDER in the test
// of a loss.
constexpr BYTE RESTORED_GARBAGE = 0xCD;
constexpr RECT SCREEN = {0, 0, 640, 480};
constexpr int SCREEN_PIXELS = 640 * 480;
// The game-over face, written in Shift-JIS.
constexpr const char* MINCHO_FACE = "\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9";
constexpr COLORREF CYAN = RGB(0, 255, 255);

// The display entry GDI paints a colour with: nearest in red, green and blue, lowest on a tie.
BYTE NearestDisplayIndex(COLORREF colour)
{
    int best = 0;
    // Larger than any possible distance, which is at most 3 * 255 * 255 = 195075, so entry 0 is
    // always taken first.
    int bestDistance = 1 << 30;
    for (int i = 0; i < 256; ++i) {
        const PALETTEENTRY& entry = testing_controls::PaletteEntries(palette)[i];
        int red = entry.peRed - GetRValue(colour);
        int green = entry.peGreen - GetGValue(colour);
        int blue = entry.peBlue - GetBValue(colour);
        int distance = red * red + green * green + blue * blue;
        // The strict comparison keeps the earlier entry on a tie.
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return static_cast<BYTE>(best);
}

class TextDrawing : public headless::HeadlessGame {
protected:
    void SetUp() override
    {
        HeadlessGame::SetUp();
        ASSERT_EQ(setupResult, S_OK);
        // Must follow the set-up, which creates the back buffer.
        Fill(UNDER);
    }

    static void Fill(BYTE index)
    {
        std::ranges::fill(testing_controls::SurfaceMemory(backBuffer), index);
    }

    // The back buffer as it must be: `under` everywhere, the first `drawn` glyphs of the text
    // laid over it, key pixels left out.
    static std::vector<int> ExpectedPicture(const std::string& text, int x, int y, int fontRow,
                                            int drawn, BYTE under, int firstDrawn = 0)
    {
        std::vector<int> picture(SCREEN_PIXELS, under);
        // The index counts from the start of the text even when firstDrawn skips glyphs, so the
        // remaining ones keep their own columns.
        for (int i = firstDrawn; i < drawn; ++i) {
            // The sheet starts at code 32, so S, code 83, is cell 51 and begins at column 408. The
            // cast keeps bytes above 127 from turning negative.
            int cellLeft = (static_cast<unsigned char>(text[i]) - 32) * CELL_WIDTH;
            for (int row = 0; row < CELL_HEIGHT; ++row) {
                for (int column = 0; column < CELL_WIDTH; ++column) {
                    int glyph = SurfaceIndex(stringsSurface, cellLeft + column,
                                             fontRow * CELL_HEIGHT + row);
                    if (glyph != KEY_INDEX) {
                        // Pixels are stored row by row, 640 to a row; glyph i starts i * 8 pixels
                        // right of x.
                        picture[(y + row) * 640 + x + i * CELL_WIDTH + column] = glyph;
                    }
                }
            }
        }
        return picture;
    }

    // Uses the same row order as ExpectedPicture, so the two vectors can be compared directly.
    static std::vector<int> BackBufferPicture()
    {
        std::vector<int> picture;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                picture.push_back(SurfaceIndex(backBuffer, x, y));
            }
        }
        return picture;
    }
};

struct TextCase {
    const char* label;
    std::string text;
    int x;
    int y;
    // Row of glyphs in the sheet, which is 96 pixels high: rows 0 to 5 of 16 pixels exist.
    int fontRow;
    HRESULT result;
    // How many glyphs from the start of the text are on the buffer when the call returns,
    // including those drawn before a refusal.
    int drawn;
};

// The limits follow from the sizes. The sheet is 600 pixels wide, so it has 75 cells for codes 32
// to 106; code 107 would start at column 600 and code 31 at -8. On the screen, 80 glyphs fill 640
// pixels exactly; started at x = 8, the last would begin at 640, so 79 are drawn. At y = 465 a
// glyph would end at 481, past the bottom. Some strings are split so that a hex escape does not
// swallow the letter after it.
const TextCase TEXT_CASES[] = {
    {"score line", "SCORE 00000100", 20, 50, 1, S_OK, 14},
    {"frame-rate line", "0060 FPS", 0, 0, 0, S_OK, 8},
    {"last cell of the last row", "j", 632, 464, 5, S_OK, 1},
    {"empty text on a row that does not exist", "", 0, 0, 6, S_OK, 0},
    {"row past the sheet", "AB", 0, 0, 6, DDERR_INVALIDRECT, 0},
    {"negative row", "AB", 0, 0, -1, DDERR_INVALIDRECT, 0},
    {"code below 32",
     "AB\x1F"
     "C",
     0, 0, 0, DDERR_INVALIDRECT, 2},
    {"code 107", "ABk", 0, 0, 0, DDERR_INVALIDRECT, 2},
    {"byte above 127",
     "A\x80"
     "B",
     0, 0, 0, DDERR_INVALIDRECT, 1},
    {"exactly the width", std::string(80, 'A'), 0, 0, 0, S_OK, 80},
    {"running off the right", std::string(80, 'A'), 8, 0, 0, DDERR_INVALIDRECT, 79},
    {"running off the bottom", "AB", 0, 465, 0, DDERR_INVALIDRECT, 0},
    {"starting left of the screen", "AB", -1, 0, 0, DDERR_INVALIDRECT, 0},
};

class BitmapText : public TextDrawing, public ::testing::WithParamInterface<TextCase> {};

TEST_P(BitmapText, DrawsGlyphsSideBySideUntilOneIsRefused)
{
    const TextCase& c = GetParam();
    EXPECT_EQ(DrawBitmapText(c.text.c_str(), c.x, c.y, c.fontRow), c.result);
    // The whole screen is compared, so a stray pixel outside the text fails too.
    EXPECT_EQ(BackBufferPicture(), ExpectedPicture(c.text, c.x, c.y, c.fontRow, c.drawn, UNDER));
}

INSTANTIATE_TEST_SUITE_P(Cases, BitmapText, ::testing::ValuesIn(TEXT_CASES),
                         [](const ::testing::TestParamInfo<TextCase>& info) {
                             std::string name = info.param.label;
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter's name, so the spaces and hyphens of the labels are
                             // replaced.
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](char c) {
                                     // The cast is needed because isalnum is undefined for
                                     // negative values other than EOF.
                                     return !std::isalnum(static_cast<unsigned char>(c));
                                 },
                                 '_');
                             return name;
                         });

TEST_F(TextDrawing, TheGlyphsShowLettersOverTheBackground)
{
    // Guards the comparisons above against a sheet that is all key colour.
    ASSERT_EQ(DrawBitmapText("SCORE", 0, 0, 1), S_OK);
    // Five glyphs cover 40 x 16 pixels; some must still show the background and some must not.
    EXPECT_GT(CountSurfaceIndex(backBuffer, {0, 0, 40, 16}, UNDER), 0);
    EXPECT_LT(CountSurfaceIndex(backBuffer, {0, 0, 40, 16}, UNDER), 40 * 16);
}

TEST_F(TextDrawing, AfterALossTheFirstGlyphIsMissingAndTheRestAreDrawn)
{
    testing_controls::LoseAllSurfaces();
    // The blit of A meets the loss, restores the surfaces and reloads the sheets, and reports
    // success without drawing. The text therefore goes on, and B lands at x = 8.
    EXPECT_EQ(DrawBitmapText("AB", 0, 0, 0), S_OK);
    EXPECT_EQ(BackBufferPicture(), ExpectedPicture("AB", 0, 0, 0, 2, RESTORED_GARBAGE, 1));
}

TEST_F(TextDrawing, GdiTextPaintsOnlyItsStrokesInTheNearestColour)
{
    BYTE cyan = NearestDisplayIndex(CYAN);
    // If the two indices were equal, the counts below could not tell strokes from background.
    ASSERT_NE(cyan, UNDER);
    DrawGdiText(30, 180, "Game Over", CYAN, 128, MINCHO_FACE, 0);

    int painted = CountSurfaceIndex(backBuffer, SCREEN, cyan);
    EXPECT_GT(painted, 2000);
    // The two counts add up to the whole screen, so no third index appears: neither a filled text
    // background nor smoothed edges.
    EXPECT_EQ(painted + CountSurfaceIndex(backBuffer, SCREEN, UNDER), SCREEN_PIXELS);
    // Nothing above or left of the text's corner.
    EXPECT_EQ(CountSurfaceIndex(backBuffer, {0, 0, 640, 180}, cyan), 0);
    EXPECT_EQ(CountSurfaceIndex(backBuffer, {0, 0, 30, 480}, cyan), 0);
    // A context taken with GetDC must be given back, or the surface stays locked against later
    // blits.
    EXPECT_FALSE(testing_controls::SurfaceContextOut(backBuffer));
}

TEST_F(TextDrawing, GdiTextEveryFrameLeavesNoFontOrContextBehind)
{
    // Sixty calls in all, each with its own font, so even one left undeleted shows in the count.
    for (int frame = 0; frame < 30; ++frame) {
        DrawGdiText(30, 180, "Game Over", CYAN, 128, MINCHO_FACE, 0);
        DrawGdiText(100, 300, "SCORE 00000100", CYAN, 64, MINCHO_FACE, 0);
    }
    EXPECT_EQ(testing_controls::LiveGdiObjects(), 0);
    EXPECT_FALSE(testing_controls::SurfaceContextOut(backBuffer));
}

TEST_F(TextDrawing, GdiTextAsksForItalicsOnlyWhenTold)
{
    DrawGdiText(30, 180, "Game Over", CYAN, 128, MINCHO_FACE, 0);
    std::uint64_t upright = headless::SurfaceDigest(backBuffer);
    // Without clearing, the slanted text would lie over the upright one and the digests would
    // differ for that reason alone.
    Fill(UNDER);
    DrawGdiText(30, 180, "Game Over", CYAN, 128, MINCHO_FACE, 1);
    EXPECT_NE(headless::SurfaceDigest(backBuffer), upright);
    // Different digests would also result from drawing nothing, so the strokes are counted too.
    EXPECT_GT(CountSurfaceIndex(backBuffer, SCREEN, NearestDisplayIndex(CYAN)), 2000);
}

TEST_F(TextDrawing, GdiTextTakesAFaceNameLongerThanItsFieldWithoutOverrun)
{
    // Twice the 32 bytes of the face field, so the name has to be cut.
    std::string longFace(64, 'Q');
    DrawGdiText(30, 180, "Game Over", CYAN, 64, longFace.c_str(), 0);
    EXPECT_GT(CountSurfaceIndex(backBuffer, SCREEN, NearestDisplayIndex(CYAN)), 0);
    EXPECT_EQ(testing_controls::LiveGdiObjects(), 0);
}

// The face field holds 31 bytes and the terminator, so a name of 31 bytes is taken whole. This one
// asks for a Mincho only with its last letter, so it must look like the game's face.
TEST_F(TextDrawing, GdiTextTakesAFaceNameOf31BytesWhole)
{
    const std::string face = std::string(25, 'x') + "Mincho";
    ASSERT_EQ(face.size(), 31u);
    DrawGdiText(30, 180, "Game Over", CYAN, 64, MINCHO_FACE, 0);
    std::uint64_t mincho = headless::SurfaceDigest(backBuffer);
    Fill(UNDER);
    DrawGdiText(30, 180, "Game Over", CYAN, 64, face.c_str(), 0);
    // A cut to 30 bytes would lose the last letter of Mincho, and the picture would no longer
    // match.
    EXPECT_EQ(headless::SurfaceDigest(backBuffer), mincho);
}

// The Shift-JIS character set asks for a Japanese font even when the face is not installed: two
// different kanji then paint different strokes, not one missing-glyph box twice.
TEST_F(TextDrawing, GdiTextInAFaceNotInstalledStillDrawsKanji)
{
    constexpr const char* MISSING_FACE = "NoSuchFace";
    // The two bytes form a single Shift-JIS character, as do the two in the second call.
    DrawGdiText(30, 180, "\x96\xBE", CYAN, 64, MISSING_FACE, 0);
    std::uint64_t first = headless::SurfaceDigest(backBuffer);
    EXPECT_GT(CountSurfaceIndex(backBuffer, SCREEN, NearestDisplayIndex(CYAN)), 0);
    Fill(UNDER);
    DrawGdiText(30, 180, "\x92\xA9", CYAN, 64, MISSING_FACE, 0);
    EXPECT_NE(headless::SurfaceDigest(backBuffer), first);
}

class GdiTextWithoutContext : public TextDrawing, public ::testing::WithParamInterface<bool> {};

// No context, whether refused or lost with the surface: nothing drawn, the font still deleted.
TEST_P(GdiTextWithoutContext, DrawsNothingAndDeletesItsFont)
{
    bool lost = GetParam();
    if (lost) {
        testing_controls::SetSurfaceLost(backBuffer, true);
    } else {
        testing_controls::FailOperation(testing_controls::FailurePoint::GetDC, DDERR_SURFACEBUSY);
    }
    DrawGdiText(30, 180, "Game Over", CYAN, 128, MINCHO_FACE, 0);
    EXPECT_EQ(CountSurfaceIndex(backBuffer, SCREEN, UNDER), SCREEN_PIXELS);
    // The font is made whether or not a context can be had, so it must be deleted on this path as
    // well.
    EXPECT_EQ(testing_controls::LiveGdiObjects(), 0);
    testing_controls::SetSurfaceLost(backBuffer, false);
}

INSTANTIATE_TEST_SUITE_P(RefusedOrLost, GdiTextWithoutContext, ::testing::Bool());
}  // namespace
