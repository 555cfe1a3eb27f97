// Text when fontconfig finds no face that fits: run with FONTCONFIG_FILE naming a configuration
// with no fonts, or with Latin ones only (tests/CMakeLists.txt), the serif linked into the program
// is taken at the display's set-up and draws the game-over texts, on the screen, and standard
// error says so once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/frame.h"
#include "game/game_state.h"
#include "game/play.h"
#include "platform/headless/font_probes.h"
#include "platform/headless/test_controls.h"
#include "platform/standin/gdi_objects.h"
#include "tests/support/frame_driver.h"
#include "tests/support/headless_game.h"

namespace {
constexpr const char* MS_MINCHO = "\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9";
constexpr const char* LINKED_FAMILY = "TORVAK Serif";
constexpr const char* FALLBACK_LINE =
    "torvak: fontconfig found no Japanese serif face; the text is drawn in the serif face built "
    "in\n";
constexpr RECT GAME_OVER_TEXT{30, 180, headless::SCREEN_WIDTH, 308};
constexpr RECT FINAL_SCORE_TEXT{100, 300, headless::SCREEN_WIDTH, 364};
constexpr COLORREF GAME_OVER_COLOUR = 0x00FFFF00;
constexpr int SCORE = 12300;
constexpr int GAME_OVER_FRAMES = 3;
constexpr DWORD FRAME_MILLISECONDS = 16;

// Standard error from before the first display set-up, which opens the fonts, to the end.
class FontFallbackTest : public headless::HeadlessGame {
protected:
    static void SetUpTestSuite()
    {
        std::fflush(stderr);
        savedError = dup(STDERR_FILENO);
        captured = std::tmpfile();
        ASSERT_NE(captured, nullptr);
        dup2(fileno(captured), STDERR_FILENO);
    }

    static void TearDownTestSuite()
    {
        dup2(savedError, STDERR_FILENO);
        close(savedError);
        std::fclose(captured);
    }

    static std::string ErrorSoFar()
    {
        std::fflush(stderr);
        std::string text;
        std::rewind(captured);
        for (int c = std::fgetc(captured); c != EOF; c = std::fgetc(captured)) {
            text.push_back(static_cast<char>(c));
        }
        return text;
    }

    static int TextPixels(const RECT& region)
    {
        return headless::CountShownIndex(
            region, static_cast<BYTE>(frames::NearestShownIndex(GAME_OVER_COLOUR)));
    }

    // The rightmost column of the region that shows the texts' colour, or -1.
    static int RightmostTextColumn(const RECT& region)
    {
        const int colour = frames::NearestShownIndex(GAME_OVER_COLOUR);
        for (int x = region.right - 1; x >= region.left; --x) {
            for (int y = region.top; y < region.bottom; ++y) {
                if (headless::ShownIndex(x, y) == colour) {
                    return x;
                }
            }
        }
        return -1;
    }

    static inline int savedError = -1;
    static inline FILE* captured = nullptr;
};

TEST_F(FontFallbackTest, TheLinkedSerifDrawsTheGameOverTextsAndIsNamedOnce)
{
    ASSERT_EQ(setupResult, 0);
    // The display's set-up opened the face, before any text was drawn.
    EXPECT_EQ(ErrorSoFar(), FALLBACK_LINE);
    frames::ResetGameState();
    scene = SCENE_PLAY_INIT;
    RunFrame(window);
    const int textBefore = TextPixels(GAME_OVER_TEXT);
    const int scoreBefore = TextPixels(FINAL_SCORE_TEXT);
    player.life = LIFE_GAME_OVER;
    player.points = SCORE;
    for (int frame = 0; frame < GAME_OVER_FRAMES; ++frame) {
        testing_controls::AdvanceClock(FRAME_MILLISECONDS);
        RunFrame(window);
    }
    ASSERT_EQ(scene, SCENE_PLAY);

    LOGFONTA description{};
    description.lfHeight = 128;
    description.lfCharSet = SHIFTJIS_CHARSET;
    std::strncpy(description.lfFaceName, MS_MINCHO, LF_FACESIZE - 1);
    HFONT font = CreateFontIndirectA(&description);
    EXPECT_EQ(platform::DescribeFontFace(font->face).family, LINKED_FAMILY);
    DeleteObject(font);

    EXPECT_GT(TextPixels(GAME_OVER_TEXT), textBefore + 500);
    EXPECT_GT(TextPixels(FINAL_SCORE_TEXT), scoreBefore + 200);
    // A wider face would run "Game Over" off the screen's right edge, where it is clipped.
    EXPECT_LT(RightmostTextColumn(GAME_OVER_TEXT), headless::SCREEN_WIDTH - 1);
    EXPECT_EQ(ErrorSoFar(), FALLBACK_LINE);
}
}  // namespace
