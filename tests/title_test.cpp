// The title scene on the front buffer: the fill, the lettering and prompt bands, and Space.
#include <gtest/gtest.h>

#include "app/frame.h"
#include "display/display.h"
#include "game/game_state.h"
#include "game/random.h"
#include "game/title.h"
#include "platform/headless/test_controls.h"
#include "tests/support/frame_driver.h"
#include "tests/support/headless_game.h"

namespace {
// Each test sets the clock, the keys or a blit failure through testing_controls, runs whole frames
// with RunFrame, and judges the scene variable or the pixels shown; one calls PollTitleKeys
// directly. The fixture resets the game state before each test, and tests that loop over cases set
// the scene themselves. The two source rectangles are the bands of the title art that the screen
// checks expect.
constexpr int TITLE_FILL = 128;
constexpr RECT LOGO_SOURCE{0, 0, 640, 100};
constexpr RECT PROMPT_SOURCE{0, 100, 640, 135};

class TitleTest : public headless::HeadlessGame {
protected:
    void SetUp() override
    {
        headless::HeadlessGame::SetUp();
        // A failed set-up stops here, before the reset touches the game state.
        ASSERT_EQ(setupResult, 0);
        frames::ResetGameState();
    }
};

// The colour expected at any position where the art has its key colour. The position is ignored
// because the background is uniform.
int Fill(int, int)
{
    return TITLE_FILL;
}

TEST_F(TitleTest, FirstFrameShowsTheBandsOverTheFill)
{
    testing_controls::SetClock(40);
    RunFrame(window);
    ASSERT_EQ(testing_controls::FramesShown(), 1);
    EXPECT_EQ(scene, SCENE_TITLE);
    // The 100 rows of lettering land on rows 100 to 199, and the 35 rows of the prompt on rows 350
    // to 384.
    EXPECT_EQ(frames::KeyedCopyMismatches(titleSurface, LOGO_SOURCE, 0, 100, Fill), 0);
    EXPECT_EQ(frames::KeyedCopyMismatches(titleSurface, PROMPT_SOURCE, 0, 350, Fill), 0);
    // Everything outside the two bands is the fill, the frame-rate line's rows included, since
    // the line is still empty.
    const RECT fillOnly[] = {{0, 0, 640, 100}, {0, 200, 640, 350}, {0, 385, 640, 480}};
    for (const RECT& region : fillOnly) {
        // Right and bottom are exclusive: the region from 200 to 350 has 150 rows of 640, so 96000
        // pixels.
        int pixels = (region.right - region.left) * (region.bottom - region.top);
        EXPECT_EQ(headless::CountShownIndex(region, TITLE_FILL), pixels)
            << "rows " << region.top << " to " << region.bottom - 1;
    }
    // The bands carry the art: the lettering and the prompt are not all fill.
    EXPECT_LT(headless::CountShownIndex({0, 100, 640, 200}, TITLE_FILL), 640 * 100);
    EXPECT_LT(headless::CountShownIndex({0, 350, 640, 385}, TITLE_FILL), 640 * 35);
}

TEST_F(TitleTest, BandsCoverExactlyTheirRectanglesOfTheArt)
{
    // Art without any key colour shows each band whole, and nothing of it beyond the bands.
    constexpr BYTE ART = 3;
    // If ART were the key colour, the keyed copies would leave out every pixel and the counts
    // below would be zero.
    ASSERT_NE(testing_controls::SourceKey(titleSurface), ART);
    DDBLTFX effects = {};
    effects.dwSize = sizeof effects;
    effects.dwFillColor = ART;
    ASSERT_EQ(titleSurface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &effects),
              S_OK);
    RunFrame(window);
    EXPECT_EQ(headless::CountShownIndex({0, 100, 640, 200}, ART), 640 * 100);
    EXPECT_EQ(headless::CountShownIndex({0, 350, 640, 385}, ART), 640 * 35);
    // 135 is the 100 rows of lettering plus the 35 of the prompt. With both bands already full, an
    // equal total for the whole screen means no art lies outside them.
    EXPECT_EQ(headless::CountShownIndex({0, 0, 640, 480}, ART), 640 * 135);
}

TEST_F(TitleTest, StartSeedsTheGeneratorWithTheFrameClock)
{
    testing_controls::SetClock(123456);
    RunFrame(window);
    int drawn = NextRandom();
    // Seeding again with the same clock value must repeat the number drawn after the frame. That
    // also requires the frame to draw nothing between its own seeding and its end.
    SeedRandom(123456);
    EXPECT_EQ(drawn, NextRandom());
}

struct SpaceCase {
    const char* name;
    std::uint8_t sceneBefore;
    bool spaceDown;
    std::uint8_t sceneAfter;
};

TEST_F(TitleTest, SpaceDownAtThePollStartsAGame)
{
    // The starting scene polls in the same frame, so a held Space goes straight from
    // SCENE_TITLE_INIT to SCENE_PLAY_INIT without a frame that ends in SCENE_TITLE.
    const SpaceCase cases[] = {
        {"held as the title starts", SCENE_TITLE_INIT, true, SCENE_PLAY_INIT},
        {"up as the title starts", SCENE_TITLE_INIT, false, SCENE_TITLE},
        {"held on the title", SCENE_TITLE, true, SCENE_PLAY_INIT},
        {"up on the title", SCENE_TITLE, false, SCENE_TITLE},
    };
    for (const SpaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        scene = c.sceneBefore;
        // Cases that enter at SCENE_TITLE do not pass through SCENE_TITLE_INIT, so the rectangles
        // are given here and not left to earlier cases.
        titleLogoRect = LOGO_SOURCE;
        titlePromptRect = PROMPT_SOURCE;
        testing_controls::SetKeyDown(VK_SPACE, c.spaceDown);
        RunFrame(window);
        EXPECT_EQ(scene, c.sceneAfter);
    }
}

TEST_F(TitleTest, PollTitleKeysWritesSpaceAlone)
{
    BYTE table[KEY_TABLE_SIZE];
    for (BYTE& entry : table) {
        // 7 is neither of the values checked for Space, so an entry that still holds it was not
        // written.
        entry = 7;
    }
    for (bool down : {true, false}) {
        SCOPED_TRACE(down);
        testing_controls::SetKeyDown(VK_SPACE, down);
        testing_controls::SetKeyDown(VK_LEFT, true);
        EXPECT_EQ(PollTitleKeys(window, table), 1);
        EXPECT_EQ(table[VK_SPACE], down ? 1 : 0);
        EXPECT_EQ(table[VK_LEFT], 7);
    }
}

TEST_F(TitleTest, OtherKeysDoNothing)
{
    for (int key : {VK_RETURN, VK_LEFT, VK_RIGHT, int{'A'}}) {
        testing_controls::SetKeyDown(key, true);
    }
    RunFrame(window);
    // The first frame ends on the title, so this one starts there and polls the held keys once
    // more.
    RunFrame(window);
    EXPECT_EQ(scene, SCENE_TITLE);
}

struct FailedBlitCase {
    const char* name;
    // How many BltFast calls succeed before the failing one: 0 fails the lettering, 1 lets it
    // through and fails the prompt.
    int blitsBefore;
};

TEST_F(TitleTest, AFailedBandBlitSkipsTheKeyPoll)
{
    const FailedBlitCase cases[] = {{"lettering", 0}, {"prompt", 1}};
    for (const FailedBlitCase& c : cases) {
        SCOPED_TRACE(c.name);
        scene = SCENE_TITLE_INIT;
        // Space is up for the opening frame, so that it ends on the title instead of starting a
        // game.
        testing_controls::SetKeyDown(VK_SPACE, false);
        RunFrame(window);
        testing_controls::SetKeyDown(VK_SPACE, true);
        testing_controls::FailOperation(testing_controls::FailurePoint::BltFast, DDERR_INVALIDRECT,
                                        c.blitsBefore);
        RunFrame(window);
        EXPECT_EQ(scene, SCENE_TITLE);
        testing_controls::ClearFailures();
        // Space is still held, so the game starting now shows that the failed blit alone kept the
        // key from being polled.
        RunFrame(window);
        EXPECT_EQ(scene, SCENE_PLAY_INIT);
    }
}
}  // namespace
