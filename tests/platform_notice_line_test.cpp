// Print Screen's line on the screen, as the drawing hosts draw it: over the frames after the save
// for two seconds, then gone with the picture under it drawn again; never in the game's picture
// or the saved one; the save's words, or the failure's, in the game's bitmap font, a long path
// shortened to fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless/picture_reference.h"
#include "platform/headless/test_controls.h"
#include "platform/host/notice_line.h"
#include "platform/host/picture.h"
#include "tests/support/frame_driver.h"
#include "tests/support/play_screen.h"
#include "tests/support/screen_pictures.h"

namespace {
namespace tc = testing_controls;

constexpr int PICTURE_WIDTH = 640;
constexpr int PICTURE_HEIGHT = 480;
constexpr std::uint32_t FRAME_MILLISECONDS = 16;
constexpr int PRESS_TURN = 20;
// The save is made by the frame after the press; the line is on the one after that.
constexpr int LINE_TURN = PRESS_TURN + 2;
constexpr int LAST_LINE_TURN =
    PRESS_TURN + static_cast<int>(notice_line::SHOWN_MILLISECONDS / FRAME_MILLISECONDS) - 1;
constexpr int GONE_TURN = LAST_LINE_TURN + 2;
constexpr int RUN_TURNS = GONE_TURN + 1;
// The turns the screen is held against the picture: the line's first and last frames and some
// between, then the frames after it.
constexpr int LOOKS[] = {LINE_TURN,          LINE_TURN + 1,  (LINE_TURN + LAST_LINE_TURN) / 2,
                         LAST_LINE_TURN - 1, LAST_LINE_TURN, GONE_TURN,
                         RUN_TURNS};
constexpr int LINE_LOOKS = 5;
// 2026-12-19 20:53:00 UTC; TZ is set to UTC for the name.
constexpr std::int64_t CALENDAR_SECONDS = 1797713580;
constexpr const char* SAVED_NAME = "torvak-20261219-205300.png";
constexpr int TEXT_LEFT = notice_line::LEFT + notice_line::PADDING_X;
constexpr std::uint32_t BAND_PIXEL = 0xFF101010u;
// The sheets' key colour, 21, 141, 91.
constexpr std::uint32_t KEY_PIXEL = 0xFF158D5Bu;

// The shown picture as a plain whole-pixel conversion puts it on the screen, at (x, y).
std::vector<std::uint32_t> Expected(int width, int height, int x, int y, int scale)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0);
    platform::ConvertPicture({tc::ShownPixels(), PICTURE_WIDTH, PICTURE_HEIGHT, tc::ShownPitch()},
                             tc::ShownPalette(), scale,
                             pixels.data() + static_cast<std::size_t>(y) * width + x,
                             width * static_cast<int>(sizeof(std::uint32_t)));
    return pixels;
}

// The rows of the screen where it differs from `expected`, first and last; nullopt if nowhere.
struct Rows {
    int first;
    int last;
};
std::optional<Rows> DifferingRows(const std::vector<std::uint32_t>& expected, int width)
{
    const std::vector<std::uint32_t>& shown = tc::ScreenPixels();
    std::optional<Rows> rows;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] != expected[i]) {
            const int row = static_cast<int>(i) / width;
            rows = Rows{rows ? rows->first : row, row};
        }
    }
    return rows;
}

screen::Image ScreenImage(int width, int height)
{
    screen::Image image{width, height, {}};
    for (const std::uint32_t pixel : tc::ScreenPixels()) {
        image.rgb.insert(image.rgb.end(),
                         {static_cast<std::uint8_t>(pixel >> 16),
                          static_cast<std::uint8_t>(pixel >> 8), static_cast<std::uint8_t>(pixel)});
    }
    return image;
}

std::vector<BYTE> ShownRows()
{
    std::vector<BYTE> rows;
    for (int y = 0; y < PICTURE_HEIGHT; ++y) {
        const BYTE* row = tc::ShownPixels() + static_cast<std::ptrdiff_t>(y) * tc::ShownPitch();
        rows.insert(rows.end(), row, row + PICTURE_WIDTH);
    }
    return rows;
}

class PrintScreenLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
        auto sheet = screen::ReadArt("STRINGS");
        ASSERT_TRUE(sheet) << "the art under TORVAK_SOURCE_DIR";
        strings = *sheet;
    }

    // Runs the title, presses Print Screen at PRESS_TURN and calls `look` on every later turn.
    void Run(int width, int height, const std::function<void()>& prepare,
             const std::function<void(int turn)>& look)
    {
        const int code = frames::RunProgram(
            [&](int turn) {
                tc::AdvanceClock(FRAME_MILLISECONDS);
                if (turn == PRESS_TURN) tc::PressPrintScreen();
                if (turn > PRESS_TURN) look(turn);
                if (turn == RUN_TURNS) tc::PostHostMessage(WM_CLOSE, 0, 0);
            },
            [&] {
                tc::SetCalendarSeconds(CALENDAR_SECONDS);
                tc::ShowOnScreen(width, height);
                prepare();
            });
        EXPECT_EQ(code, 0);
    }

    std::string ReadLine(int fontRow, std::size_t cells)
    {
        return playscreen::NoticeLineText(ScreenImage(PICTURE_WIDTH, PICTURE_HEIGHT), strings,
                                          fontRow, static_cast<int>(cells));
    }

    screen::Bitmap strings;
};

// At the picture's own size and at twice it, centred on 1280x1024: the line is on the screen in
// its band alone, on a dark ground where the glyphs are see-through, the same line at both scales;
// the saved picture is the game's frame, and once the time is up the whole screen is the picture
// again.
TEST_F(PrintScreenLine, ShowsInItsBandForTwoSecondsAndLeavesThePictureWhole)
{
    struct Case {
        int width;
        int height;
        int x;
        int y;
        int scale;
    };
    const Case cases[] = {{640, 480, 0, 0, 1}, {1280, 1024, 0, 32, 2}};
    std::vector<std::uint32_t> lineScreens[std::size(cases)];
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.width);
        const int bandTop =
            c.y + (PICTURE_HEIGHT - notice_line::BOTTOM_GAP - notice_line::BAND_HEIGHT) * c.scale;
        const int bandBottom = bandTop + notice_line::BAND_HEIGHT * c.scale - 1;
        std::vector<BYTE> savedFrame;
        int linesSeen = 0;
        Run(
            c.width, c.height, [] { tc::SetPicturesFolder("/shots"); },
            [&](int turn) {
                if (turn == PRESS_TURN + 1) savedFrame = ShownRows();
                if (turn == LINE_TURN) lineScreens[i] = tc::ScreenPixels();
                if (std::find(std::begin(LOOKS), std::end(LOOKS), turn) == std::end(LOOKS)) return;
                const auto rows =
                    DifferingRows(Expected(c.width, c.height, c.x, c.y, c.scale), c.width);
                if (turn <= LAST_LINE_TURN) {
                    ASSERT_TRUE(rows) << "no line at turn " << turn;
                    EXPECT_GE(rows->first, bandTop) << turn;
                    EXPECT_LE(rows->last, bandBottom) << turn;
                    ++linesSeen;
                }
                if (turn >= GONE_TURN) {
                    EXPECT_FALSE(rows) << "rows " << rows->first << "-" << rows->last
                                       << " still differ at turn " << turn;
                }
            });
        EXPECT_EQ(linesSeen, LINE_LOOKS);
        ASSERT_EQ(tc::SavedPictures().size(), 1u);
        const tc::SavedPicture& saved = tc::SavedPictures().front();
        EXPECT_EQ(saved.path, std::string("/shots/") + SAVED_NAME);
        EXPECT_EQ(saved.pixels, savedFrame) << "the saved picture is not the frame shown";
    }
    const std::vector<std::uint32_t>& small = lineScreens[0];
    const Case& large = cases[1];
    int unlike = 0;
    for (int y = 0; y < PICTURE_HEIGHT * large.scale; ++y)
        for (int x = 0; x < PICTURE_WIDTH * large.scale; ++x)
            unlike += lineScreens[1][(large.y + y) * large.width + large.x + x] !=
                      small[y / large.scale * PICTURE_WIDTH + x / large.scale];
    EXPECT_EQ(unlike, 0) << "the screen at twice the size is not the same line magnified";
    const int bandTop = PICTURE_HEIGHT - notice_line::BOTTOM_GAP - notice_line::BAND_HEIGHT;
    int notGround = 0;
    for (int y = bandTop; y < bandTop + notice_line::BAND_HEIGHT; ++y)
        for (int x = notice_line::LEFT; x < TEXT_LEFT; ++x)
            notGround += small[y * PICTURE_WIDTH + x] != BAND_PIXEL;
    EXPECT_EQ(notGround, 0) << "the band's margin is not its dark grey";
    int keyed = 0;
    for (int y = bandTop; y < bandTop + notice_line::BAND_HEIGHT; ++y)
        for (int x = 0; x < PICTURE_WIDTH; ++x) keyed += small[y * PICTURE_WIDTH + x] == KEY_PIXEL;
    EXPECT_EQ(keyed, 0) << "the glyphs' key colour shows";
}

// Where the band cannot fit (a 40x30 screen), no line is drawn and nothing outside the screen is
// touched when its time is up.
TEST_F(PrintScreenLine, AScreenTooSmallForTheBandShowsNoLine)
{
    std::vector<std::uint32_t> beforeLine;
    Run(
        40, 30, [] {},
        [&](int turn) {
            if (turn == PRESS_TURN + 1) beforeLine = tc::ScreenPixels();
            if (turn == LINE_TURN) {
                EXPECT_EQ(tc::ScreenPixels(), beforeLine);
            }
        });
    EXPECT_EQ(tc::SavedPictures().size(), 1u);
}

// The canvas takes red in the low byte: the band and its glyphs come in that order there, the
// picture in the order of the palette it was given.
TEST(LineColourOrder, RedFirstSwapsRedAndBlueOfTheLineAlone)
{
    const std::vector<BYTE> pixels(PICTURE_WIDTH * PICTURE_HEIGHT, 1);
    PALETTEENTRY palette[platform::PALETTE_ENTRIES] = {};
    palette[1] = {10, 20, 30, 0};
    const platform::Picture picture = {pixels.data(), PICTURE_WIDTH, PICTURE_HEIGHT, PICTURE_WIDTH};
    std::vector<std::uint32_t> drawn[2];
    for (const bool redFirst : {false, true}) {
        platform::PictureView view;
        platform::SizePictureView(view, PICTURE_WIDTH, PICTURE_HEIGHT, PICTURE_WIDTH,
                                  PICTURE_HEIGHT);
        notice_line::Line line{.redFirst = redFirst};
        notice_line::ShowReport(line, {"/shots/" + std::string(SAVED_NAME), "", ""}, 0);
        std::vector<std::uint32_t>& out = drawn[redFirst];
        out.assign(PICTURE_WIDTH * PICTURE_HEIGHT, 0);
        notice_line::DrawPictureAndLine(view, line, picture, palette, out.data(),
                                        PICTURE_WIDTH * static_cast<int>(sizeof(std::uint32_t)), 1);
    }
    const std::uint32_t pictureColour = 0xFF0A141Eu;
    int swapped = 0;
    int lineColours = 0;
    for (std::size_t i = 0; i < drawn[0].size(); ++i) {
        const std::uint32_t plain = drawn[0][i];
        const std::uint32_t red = (plain >> 16) & 0xFF;
        const std::uint32_t blue = plain & 0xFF;
        const std::uint32_t expected =
            plain == pictureColour ? plain : (plain & 0xFF00FF00u) | blue << 16 | red;
        swapped += drawn[1][i] == expected;
        lineColours += plain != pictureColour && red != blue;
    }
    EXPECT_EQ(swapped, PICTURE_WIDTH * PICTURE_HEIGHT);
    EXPECT_GT(lineColours, 0) << "no glyph of a colour whose red and blue differ";
}

// The words of standard error's line, in the font's capitals; a failure in the red row. A long
// path loses its start, its file name stays whole; a character the font lacks, of one byte or
// several, is one '?'.
TEST_F(PrintScreenLine, SaysWhatTheSaveCameToInTheGamesFont)
{
    const std::string longFolder =
        "/home/player/a folder with a name far too long for the line/and_\u00f6ne_zone/Pictures";
    struct Case {
        std::string folder;
        std::string refusal;
        int fontRow;
        std::string expected;
    };
    const Case cases[] = {
        {"/shots", "", notice_line::SAVED_FONT_ROW,
         "SCREENSHOT SAVED TO /SHOTS/TORVAK-20261219-205300.PNG"},
        {"/shots", "Permission denied", notice_line::FAILED_FONT_ROW,
         "SCREENSHOT NOT SAVED TO /SHOTS/TORVAK-20261219-205300.PNG: PERMISSION DENIED"},
        {longFolder, "", notice_line::SAVED_FONT_ROW,
         "SCREENSHOT SAVED TO ... LINE/AND??NE?ZONE/PICTURES/TORVAK-20261219-205300.PNG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        std::string read;
        Run(
            PICTURE_WIDTH, PICTURE_HEIGHT,
            [&] {
                tc::SetPicturesFolder(c.folder);
                if (!c.refusal.empty()) tc::RefuseScreenshots(c.refusal);
            },
            [&](int turn) {
                if (turn == LINE_TURN) read = ReadLine(c.fontRow, c.expected.size());
            });
        EXPECT_EQ(read, c.expected);
    }
}

}  // namespace
