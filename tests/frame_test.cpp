// The frame driver: scene dispatch, the fall-through frames, the frame-rate line and presenting.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/frame.h"
#include "app/main_window.h"
#include "display/display.h"
#include "game/game_state.h"
#include "game/random.h"
#include "game/title.h"
#include "platform/headless/test_controls.h"
#include "tests/support/frame_driver.h"
#include "tests/support/headless_game.h"

namespace {
using testing_controls::FramesShown;
using testing_controls::SetClock;

constexpr int TITLE_FILL = 128;
constexpr RECT FPS_LINE{0, 0, 64, 16};

// The program-wide state as the program starts, taken before any test resets it.
struct StartState {
    std::uint8_t scene;
    int framesCounted;
    bool fpsTextEmpty;
    int active;
};
const StartState AT_START = {scene, framesCounted, fpsText[0] == '\0', active};

TEST(ProgramStart, OpensOnTheTitleWithNothingCountedAndWaitsForActivation)
{
    EXPECT_EQ(AT_START.scene, SCENE_TITLE_INIT);
    // The first frame-rate line shows the frames run, not one more.
    EXPECT_EQ(AT_START.framesCounted, 0);
    EXPECT_TRUE(AT_START.fpsTextEmpty);
    // No frame runs before an activation that is not minimised.
    EXPECT_EQ(AT_START.active, 0);
}

// Every piece of program-wide state of the game, the frame driver and the window, the generator's
// next draw for its state.
struct ProgramState {
    std::uint8_t scene;
    DWORD now;
    DWORD lastFpsTime;
    int framesCounted;
    std::string fpsText;
    int active;
    std::string titleRects;
    std::string playState;
    int nextDraw;
};

// The object representation of each part, one after the other.
template <typename... Parts>
std::string Bytes(const Parts&... parts)
{
    std::string bytes;
    (bytes.append(reinterpret_cast<const char*>(&parts), sizeof parts), ...);
    return bytes;
}

// Draws from the generator: the state is taken as a run leaves it, not to go on with.
ProgramState TakeState()
{
    return {scene,
            now,
            lastFpsTime,
            framesCounted,
            fpsText,
            active,
            Bytes(titleLogoRect, titlePromptRect),
            Bytes(keys, lastSpawnTime, player, shot, enemies),
            NextRandom()};
}

// The names of the pieces that differ.
std::vector<std::string> Differences(const ProgramState& a, const ProgramState& b)
{
    std::vector<std::string> names;
    const std::pair<const char*, bool> same[] = {
        {"scene", a.scene == b.scene},
        {"now", a.now == b.now},
        {"lastFpsTime", a.lastFpsTime == b.lastFpsTime},
        {"framesCounted", a.framesCounted == b.framesCounted},
        {"fpsText", a.fpsText == b.fpsText},
        {"active", a.active == b.active},
        {"title rectangles", a.titleRects == b.titleRects},
        {"play state", a.playState == b.playState},
        {"generator", a.nextDraw == b.nextDraw},
    };
    for (const auto& [name, equal] : same) {
        if (!equal) {
            names.push_back(name);
        }
    }
    return names;
}

const ProgramState STARTED = TakeState();

class FrameTest : public headless::HeadlessGame {
protected:
    void SetUp() override
    {
        headless::HeadlessGame::SetUp();
        ASSERT_EQ(setupResult, 0);
        frames::ResetGameState();
    }
};

TEST_F(FrameTest, TitleStartFallsThroughIntoTheTitleFrame)
{
    SetClock(500);
    RunFrame(window);
    EXPECT_EQ(now, 500u);
    EXPECT_EQ(scene, SCENE_TITLE);
    EXPECT_EQ(titleLogoRect.bottom, 100);
    EXPECT_EQ(headless::ShownIndex(320, 300), TITLE_FILL);
    EXPECT_EQ(framesCounted, 1);
}

TEST_F(FrameTest, TitleFrameAloneDoesNotStartTheTitleAgain)
{
    RunFrame(window);
    SeedRandom(99);
    SetClock(700);
    RunFrame(window);
    // StartTitle would have seeded the generator with 700.
    int drawn = NextRandom();
    SeedRandom(99);
    EXPECT_EQ(drawn, NextRandom());
    EXPECT_EQ(FramesShown(), 2);
}

TEST_F(FrameTest, PlayStartFallsThroughIntoThePlayFrame)
{
    scene = SCENE_PLAY_INIT;
    RunFrame(window);
    EXPECT_EQ(scene, SCENE_PLAY);
    EXPECT_EQ(player.life, LIFE_PLAYING);
    // Slot 0 was spawned by the start and already moved by the frame.
    EXPECT_DOUBLE_EQ(enemies[0].y, 1.0);

    player.points = 500;
    RunFrame(window);
    EXPECT_EQ(player.points, 500);
    EXPECT_DOUBLE_EQ(enemies[0].y, 2.0);
}

TEST_F(FrameTest, SpaceHeldThroughTheTitleStartShowsItForOneFrame)
{
    testing_controls::SetKeyDown(VK_SPACE, true);
    RunFrame(window);
    EXPECT_EQ(scene, SCENE_PLAY_INIT);
    EXPECT_EQ(headless::ShownIndex(320, 300), TITLE_FILL);
    RunFrame(window);
    EXPECT_EQ(scene, SCENE_PLAY);
}

TEST_F(FrameTest, UnknownSceneRunsNothingButIsCountedAndPresented)
{
    for (std::uint8_t code : {std::uint8_t{0}, std::uint8_t{12}, std::uint8_t{255}}) {
        SCOPED_TRACE(static_cast<int>(code));
        scene = code;
        int shownBefore = FramesShown();
        int countedBefore = framesCounted;
        RunFrame(window);
        EXPECT_EQ(scene, code);
        EXPECT_EQ(titleLogoRect.bottom, 0);
        EXPECT_EQ(player.life, 0);
        EXPECT_EQ(framesCounted, countedBefore + 1);
        EXPECT_EQ(FramesShown(), shownBefore + 1);
    }
}

struct FpsCase {
    const char* name;
    DWORD lastFps;
    DWORD clock;
    int countedBefore;
    const char* text;  // null: the line keeps its old text
};

TEST_F(FrameTest, FrameRateLineUpdatesOnceASecondHasPassed)
{
    const FpsCase cases[] = {
        {"999 ms", 1000, 1999, 59, nullptr},
        {"1000 ms", 1000, 2000, 59, "0060 FPS"},
        {"999 ms across the wrap", 0xFFFFFE00u, 0x1E7, 59, nullptr},
        {"1000 ms across the wrap", 0xFFFFFE00u, 0x1E8, 59, "0060 FPS"},
        {"clock below the last update", 5000, 4990, 2, "0003 FPS"},
        {"five digits are printed whole", 0, 20000, 12344, "12345 FPS"},
    };
    for (const FpsCase& c : cases) {
        SCOPED_TRACE(c.name);
        frames::ResetGameState();
        std::strcpy(fpsText, "OLD");
        lastFpsTime = c.lastFps;
        framesCounted = c.countedBefore;
        SetClock(c.clock);
        RunFrame(window);
        if (c.text == nullptr) {
            EXPECT_STREQ(fpsText, "OLD");
            EXPECT_EQ(framesCounted, c.countedBefore + 1);
            EXPECT_EQ(lastFpsTime, c.lastFps);
        } else {
            EXPECT_STREQ(fpsText, c.text);
            EXPECT_EQ(framesCounted, 0);
            EXPECT_EQ(lastFpsTime, c.clock);
        }
    }
}

TEST_F(FrameTest, FrameRateLineIsDrawnAtTheTopLeftOverTheScene)
{
    RunFrame(window);
    int pixels = (FPS_LINE.right - FPS_LINE.left) * (FPS_LINE.bottom - FPS_LINE.top);
    EXPECT_EQ(headless::CountShownIndex(FPS_LINE, TITLE_FILL), pixels);
    SetClock(1000);
    RunFrame(window);
    EXPECT_STREQ(fpsText, "0002 FPS");
    EXPECT_LT(headless::CountShownIndex(FPS_LINE, TITLE_FILL), pixels);
    // Nothing of the line beyond its eight cells.
    EXPECT_EQ(headless::CountShownIndex({64, 0, 640, 16}, TITLE_FILL), (640 - 64) * 16);
}

TEST_F(FrameTest, FailingFrameRateLineLeavesTheFrameUnpresented)
{
    RunFrame(window);
    // A code past the font's last glyph is refused by the blit.
    std::strcpy(fpsText, "\x7f");
    RunFrame(window);
    EXPECT_EQ(FramesShown(), 1);
    EXPECT_EQ(framesCounted, 2);
    std::strcpy(fpsText, "");
    RunFrame(window);
    EXPECT_EQ(FramesShown(), 2);
}
// A game started with keys held changes every piece; the reset gives back what the program
// started with.
TEST_F(FrameTest, ResetGivesBackTheStateTheProgramStartedWith)
{
    SetClock(2000);
    RunFrame(window);
    testing_controls::SetKeyDown(VK_SPACE, true);
    testing_controls::SetKeyDown(VK_LEFT, true);
    for (DWORD clock = 2016; clock < 2200; clock += 16) {
        SetClock(clock);
        RunFrame(window);
    }
    active = 1;
    const std::vector<std::string> everyPiece = {
        "scene",    "now",    "lastFpsTime",      "framesCounted",
        "fpsText",  "active", "title rectangles", "play state",
        "generator"};
    ASSERT_EQ(Differences(TakeState(), STARTED), everyPiece);
    frames::ResetGameState();
    EXPECT_EQ(Differences(TakeState(), STARTED), std::vector<std::string>{});
}
}  // namespace
