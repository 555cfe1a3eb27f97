// The play scene through whole frames: game start, drawing, the spawn timer, failed drawing,
// and the game-over sequence down to the title.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/frame.h"
#include "display/blit.h"
#include "display/display.h"
#include "display/text.h"
#include "game/enemies.h"
#include "game/game_state.h"
#include "game/play.h"
#include "game/random.h"
#include "platform/headless/font_probes.h"
#include "platform/headless/test_controls.h"
#include "tests/support/frame_driver.h"
#include "tests/support/headless_game.h"

namespace {
using testing_controls::AdvanceClock;
using testing_controls::SetClock;
using testing_controls::SetKeyDown;

// Source rectangles on the character sheet, right and bottom exclusive: the ship is 32 by 32
// pixels, the enemy 48 by 48, and the shot and the explosion 16 by 16.
constexpr RECT SHIP_STILL{64, 0, 96, 32};
constexpr RECT ENEMY_FIRST_FRAME{0, 128, 48, 176};
constexpr RECT SHOT_SPRITE{175, 335, 191, 351};
constexpr RECT EXPLOSION_FIRST_FRAME{0, 256, 16, 272};
// Fourteen characters, "SCORE " and eight digits, at 8 pixels each give the 112 columns from 20 to
// 131. ScoreLineDrawnDirectly draws at the same corner, so both digests cover the same pixels.
constexpr RECT SCORE_LINE{20, 50, 132, 66};
// This region and the one below share rows 300 to 307, so a count over one can include pixels of
// the other text.
constexpr RECT GAME_OVER_TEXT{30, 180, 640, 308};
constexpr RECT FINAL_SCORE_TEXT{100, 300, 640, 364};
// A COLORREF holds blue, green and red from the high byte down, so this is cyan, not yellow.
constexpr COLORREF GAME_OVER_COLOUR = 0x00FFFF00;
constexpr DWORD GAME_START = 10000;
// Shows every digit in the final score.
constexpr int EVERY_DIGIT_SCORE = 1234567890;

// Each test starts from reset globals, then drives whole frames by setting the clock and calling
// RunFrame. Game state left by an earlier game is planted before StartGame, and state for the
// running game after it.
class PlayTest : public headless::HeadlessGame {
protected:
    void SetUp() override
    {
        headless::HeadlessGame::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test draws on a
        // display that did not come up.
        ASSERT_EQ(setupResult, 0);
        frames::ResetGameState();
    }

    // The first frame of a game: StartPlay and RunPlay together.
    void StartGame()
    {
        // The clock is set before the frame because the new game takes its spawn time from it;
        // tests then expect times as offsets from GAME_START.
        SetClock(GAME_START);
        scene = SCENE_PLAY_INIT;
        RunFrame(window);
    }

    void NextFrame(DWORD milliseconds)
    {
        // The clock moves first, so the frame already sees the new time: NextFrame(1) after
        // NextFrame(4999) runs at exactly 5000 ms.
        AdvanceClock(milliseconds);
        RunFrame(window);
    }

    static int Sprite(const Actor& actor, const RECT& source)
    {
        // Compares the shown picture at the actor's current position, so call it after the frame
        // that drew the actor. Zero means the sprite is there in full; a sprite that is absent or
        // partly covered gives a positive count.
        return frames::KeyedCopyMismatches(charSurface, source, WholePixel(actor.x),
                                           WholePixel(actor.y), frames::BackgroundIndex);
    }

    // Pixels of the region that do not show the background image.
    static int BackgroundMismatches(const RECT& region)
    {
        int mismatches = 0;
        for (int y = region.top; y < region.bottom; ++y) {
            for (int x = region.left; x < region.right; ++x) {
                mismatches += headless::ShownIndex(x, y) == frames::BackgroundIndex(x, y) ? 0 : 1;
            }
        }
        return mismatches;
    }

    // The score line drawn straight onto the background, as shown.
    static std::uint64_t ScoreLineDrawnDirectly(const char* text)
    {
        // The background goes over the whole back buffer first, wiping the sprites and the old
        // score line. This replaces the shown picture, so the digest of a game frame must be taken
        // before calling here.
        EXPECT_EQ(
            BlitWithRetry(backBuffer, 0, 0, backImageSurface, screenRect, DDBLTFAST_NOCOLORKEY), 0);
        EXPECT_EQ(DrawBitmapText(text, 20, 50, 1), 0);
        PresentFrame();
        return headless::ShownRegionDigest(SCORE_LINE);
    }

    static int GameOverColourPixels(const RECT& region)
    {
        // Counts by palette index, so pixels of the play picture that share the index count too.
        // Callers therefore take a count while playing and ask for a rise above it.
        return headless::CountShownIndex(
            region, static_cast<BYTE>(frames::NearestShownIndex(GAME_OVER_COLOUR)));
    }
};

TEST_F(PlayTest, FirstFrameOfTheFirstGame)
{
    StartGame();
    EXPECT_EQ(scene, SCENE_PLAY);
    EXPECT_DOUBLE_EQ(player.x, 386.0);
    EXPECT_DOUBLE_EQ(player.y, 448.0);
    EXPECT_EQ(player.points, 0);
    EXPECT_EQ(lastSpawnTime, GAME_START);
    EXPECT_DOUBLE_EQ(enemies[0].y, 1.0);
    for (int slot = 1; slot < MAX_ENEMIES; ++slot) {
        EXPECT_EQ(enemies[slot].life, 0);
    }
    // The shot was put in flight at (0, 0) and left the field within this frame.
    EXPECT_EQ(shot.life, 0);
    EXPECT_DOUBLE_EQ(shot.y, -2.0);
    EXPECT_EQ(Sprite(player, SHIP_STILL), 0);
    EXPECT_EQ(Sprite(enemies[0], ENEMY_FIRST_FRAME), 0);

    SetKeyDown(VK_SPACE, true);
    NextFrame(16);
    EXPECT_EQ(shot.life, 1);
    // The ship's x of 386 plus 8, which centres the 16-pixel shot on the 32-pixel ship.
    EXPECT_DOUBLE_EQ(shot.x, 394.0);
    EXPECT_DOUBLE_EQ(shot.y, 430.0);
    EXPECT_EQ(Sprite(shot, SHOT_SPRITE), 0);
    EXPECT_EQ(Sprite(player, SHIP_STILL), 0);
}

TEST_F(PlayTest, ScoreLineShowsEightDigitsLeftOfTheField)
{
    StartGame();
    player.points = 100;
    NextFrame(16);
    // Taken before the direct drawings below, which overwrite the screen. The second comparison
    // shows that the digest does tell one score from another.
    std::uint64_t shown = headless::ShownRegionDigest(SCORE_LINE);
    EXPECT_EQ(ScoreLineDrawnDirectly("SCORE 00000100"), shown);
    EXPECT_NE(ScoreLineDrawnDirectly("SCORE 00000000"), shown);
}

struct ShipBoxCase {
    const char* name;
    double enemyX;
    double enemyY;
    bool hit;
};

// Boxes that share just an edge line count as touching. An enemy at x 354 has its right edge at
// 394, the ship box's left edge, and hits; at 353 the edge is 393 and misses.
TEST_F(PlayTest, NewShipIsHitAtTheEdgesOfItsBox)
{
    // Ship at (386, 448): box (394, 448, 410, 480); enemy box (x + 8, y + 8, x + 40, y + 40).
    const ShipBoxCase cases[] = {
        {"enemy box's right column on the ship box's left column", 354.0, 420.0, true},
        {"one column to the left", 353.0, 420.0, false},
        {"enemy box's left column on the ship box's right column", 402.0, 420.0, true},
        {"one column to the right", 403.0, 420.0, false},
        {"enemy box's bottom row on the ship box's top row", 386.0, 408.0, true},
        {"one row above", 386.0, 407.0, false},
    };
    for (const ShipBoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A hit leaves the ship exploding, so each case needs a new game to get a playing ship
        // back.
        StartGame();
        // Spawning sets a position of its own, so the case's coordinates must be written after it.
        SpawnEnemy(enemies[0], PATTERN_STRAIGHT);
        enemies[0].x = c.enemyX;
        // The frame's one step down comes before the collision test.
        enemies[0].y = c.enemyY - 1.0;
        NextFrame(16);
        EXPECT_EQ(player.life, c.hit ? LIFE_EXPLODING : LIFE_PLAYING);
    }
}

TEST_F(PlayTest, NewShipAlternatesItsTwoPicturesEvery200Ms)
{
    // The last game's ship as its explosion left it.
    player.srcRect = EXPLOSION_FIRST_FRAME;
    player.width = 16;
    player.height = 16;
    player.frameCount = 3;
    player.frame = 3;
    player.frameInterval = 500;
    player.life = LIFE_GAME_OVER;
    StartGame();
    EXPECT_EQ(Sprite(player, SHIP_STILL), 0);
    const struct {
        DWORD at;
        LONG sheetLeft;
    } steps[] = {{199, 64}, {200, 96}, {399, 96}, {400, 64}, {600, 96}};
    // The interval runs from the last change of picture: 200 shows the second picture, 400 the
    // first again and 600 the second. The frames at 199 and 399 pin the last millisecond before a
    // change.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.at);
        SetClock(GAME_START + step.at);
        RunFrame(window);
        EXPECT_EQ(Sprite(player, RECT{step.sheetLeft, 0, step.sheetLeft + 32, 32}), 0);
    }
}

struct StripCase {
    const char* name;
    bool left;
    bool right;
    int frame;
    LONG sheetLeft;
};

TEST_F(PlayTest, ShipIsDrawnFromTheStripOfItsDirection)
{
    const StripCase cases[] = {
        {"still, frame 0", false, false, 0, 64}, {"still, frame 1", false, false, 1, 96},
        {"right, frame 0", false, true, 0, 128}, {"right, frame 1", false, true, 1, 160},
        {"left, frame 0", true, false, 0, 192},  {"left, frame 1", true, false, 1, 224},
    };
    StartGame();
    for (const StripCase& c : cases) {
        SCOPED_TRACE(c.name);
        player.frame = c.frame;
        // The next frame runs 1 ms later, at exactly this time, so no animation time has passed
        // and the frame number set above is the one drawn.
        player.lastFrameTime = now + 1;
        // Without its enemy the field holds nothing that could hit the ship or cover its sprite.
        enemies[0].life = 0;
        SetKeyDown(VK_LEFT, c.left);
        SetKeyDown(VK_RIGHT, c.right);
        NextFrame(1);
        EXPECT_EQ(Sprite(player, RECT{c.sheetLeft, 0, c.sheetLeft + 32, 32}), 0);
    }
}

TEST_F(PlayTest, SpawnTimerFillsTheFirstFreeSlotEvery5000Ms)
{
    StartGame();
    // With slots 0 and 2 taken, slot 1 is the first free one; slot 3 staying empty shows that one
    // firing fills a single slot.
    enemies[2].life = 1;
    enemies[2].pattern = PATTERN_STRAIGHT;
    SeedRandom(77);
    NextFrame(4999);
    EXPECT_EQ(lastSpawnTime, GAME_START);
    EXPECT_EQ(enemies[1].life, 0);
    NextFrame(1);
    EXPECT_EQ(lastSpawnTime, GAME_START + 5000);
    EXPECT_GT(enemies[1].life, 0);
    EXPECT_EQ(enemies[3].life, 0);
    // Spawned after the movers ran: still at the top in its first frame.
    EXPECT_DOUBLE_EQ(enemies[1].y, 0.0);
    // Repeating the seed repeats the draw. This matches only while the pattern is the first random
    // number taken after seeding, so an extra draw in either frame before it would break the test.
    SeedRandom(77);
    int pattern = RandomRange(1, 4);
    EXPECT_EQ(enemies[1].pattern, pattern);
}

TEST_F(PlayTest, SpawnTimerRestartsWithoutADrawWhenEverySlotIsTaken)
{
    StartGame();
    for (Actor& enemy : enemies) {
        enemy.life = 1;
        enemy.pattern = PATTERN_STRAIGHT;
    }
    SeedRandom(5);
    NextFrame(5000);
    EXPECT_EQ(lastSpawnTime, GAME_START + 5000);
    // If the frame took no random number, this is the first one after the seed, the same as after
    // seeding again.
    int next = NextRandom();
    SeedRandom(5);
    EXPECT_EQ(next, NextRandom());

    // A slot freed in between waits for the next firing.
    enemies[3].life = 0;
    // The full-field firing restarted the timer at GAME_START + 5000, so 100 ms later nothing is
    // due; 4900 ms more completes the next 5000.
    NextFrame(100);
    EXPECT_EQ(enemies[3].life, 0);
    NextFrame(4900);
    EXPECT_GT(enemies[3].life, 0);
}

TEST_F(PlayTest, SpawnTimerFiresAcrossTheClocksWrap)
{
    // The clock is 4096 ms short of its wrap, so 4999 ms later it reads 903 and the firing comes
    // at 904. Only the unsigned difference from lastSpawnTime still gives 5000. StartGame is not
    // used because it sets its own clock.
    SetClock(0xFFFFF000u);
    scene = SCENE_PLAY_INIT;
    RunFrame(window);
    NextFrame(4999);
    EXPECT_EQ(enemies[1].life, 0);
    NextFrame(1);
    EXPECT_GT(enemies[1].life, 0);
    EXPECT_EQ(lastSpawnTime, 0xFFFFF000u + 5000u);
}

TEST_F(PlayTest, EnemyWithAnUnknownPatternStandsStill)
{
    StartGame();
    // Spawning draws patterns from 1 to 4, so 9 selects no movement.
    enemies[0].pattern = 9;
    double y = enemies[0].y;
    NextFrame(16);
    EXPECT_DOUBLE_EQ(enemies[0].y, y);
}

TEST_F(PlayTest, FailedBackgroundSkipsTheWholeFrameOfPlay)
{
    StartGame();
    SetKeyDown(VK_RIGHT, true);
    SetKeyDown(VK_SPACE, true);
    testing_controls::FailOperation(testing_controls::FailurePoint::BltFast, DDERR_INVALIDRECT);
    // 6000 ms is past the spawn interval, so the unchanged lastSpawnTime shows that the timer was
    // skipped as well.
    NextFrame(6000);
    EXPECT_DOUBLE_EQ(player.x, 386.0);
    EXPECT_EQ(shot.life, 0);
    EXPECT_DOUBLE_EQ(enemies[0].y, 1.0);
    EXPECT_EQ(lastSpawnTime, GAME_START);
    // The keys were still polled.
    EXPECT_EQ(keys[VK_RIGHT], 1);
    testing_controls::ClearFailures();
    NextFrame(16);
    // One pixel, despite the 6016 ms since the ship last moved: movement goes by frames, not by
    // time. The spawn that was due is only put off to this frame.
    EXPECT_DOUBLE_EQ(player.x, 387.0);
    EXPECT_EQ(lastSpawnTime, GAME_START + 6016);
}

TEST_F(PlayTest, LaterGameShotFliesOnFromWhereItStood)
{
    // Starting a game puts the shot in flight but keeps its position, so these values must be set
    // before StartGame. One step of 2 pixels then takes y from 200 to 198.
    shot.x = 300.0;
    shot.y = 200.0;
    shot.life = 0;
    StartGame();
    EXPECT_EQ(shot.life, 1);
    EXPECT_DOUBLE_EQ(shot.x, 300.0);
    EXPECT_DOUBLE_EQ(shot.y, 198.0);
    EXPECT_EQ(Sprite(shot, SHOT_SPRITE), 0);
}

TEST_F(PlayTest, LaterGameShotHitsEnemiesOfTheNewGame)
{
    // Shot box after the second frame (300, 196, 316, 212); enemy box (x + 8, 189, x + 40, 221).
    const struct {
        double enemyX;
        bool hit;
    } cases[] = {{308.0, true}, {309.0, false}};
    // At x 308 the enemy box starts at 316, the shot box's right edge, and is hit; at 309 it
    // starts at 317 and is missed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.enemyX);
        frames::ResetGameState();
        shot.x = 300.0;
        shot.y = 200.0;
        StartGame();
        SpawnEnemy(enemies[1], PATTERN_STRAIGHT);
        enemies[1].x = c.enemyX;
        enemies[1].y = 180.0;
        NextFrame(16);
        EXPECT_EQ(enemies[1].life, c.hit ? 0 : 1);
        EXPECT_EQ(shot.life, c.hit ? 0 : 1);
        EXPECT_EQ(player.points, c.hit ? 100 : 0);
    }
}

// A negative blitsBeforeTheFailure means that no failure is set up.
struct ResultCase {
    const char* name;
    int lifeOfShip;
    int blitsBeforeTheFailure;
    HRESULT result;
};

TEST_F(PlayTest, RunPlayReportsTheFirstFailedDrawingStep)
{
    // A frame draws the background, 14 glyphs, the enemy of slot 0 and then the ship.
    const ResultCase cases[] = {
        {"a frame of play", LIFE_PLAYING, -1, 0},
        {"a game-over frame", LIFE_GAME_OVER, -1, 0},
        {"the background", LIFE_PLAYING, 0, DDERR_INVALIDRECT},
        {"the ship", LIFE_PLAYING, 16, DDERR_INVALIDRECT},
    };
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The first frame is drawn before the failure is armed, so the count covers only the blits
        // of the RunPlay call below. For the ship, 1 background, 14 glyphs and 1 enemy make 16
        // that succeed.
        StartGame();
        player.life = c.lifeOfShip;
        if (c.blitsBeforeTheFailure >= 0) {
            testing_controls::FailOperation(testing_controls::FailurePoint::BltFast,
                                            DDERR_INVALIDRECT, c.blitsBeforeTheFailure);
        }
        EXPECT_EQ(RunPlay(window), c.result);
        // Cleared here so that the next case's StartGame can draw.
        testing_controls::ClearFailures();
    }
}

TEST_F(PlayTest, PollPlayKeysWritesLeftRightAndSpace)
{
    BYTE table[KEY_TABLE_SIZE];
    for (BYTE& entry : table) {
        // 7 is neither of the values the poll writes, so an entry it leaves alone can be told from
        // one set to 0 or 1.
        entry = 7;
    }
    SetKeyDown(VK_LEFT, true);
    SetKeyDown(VK_SPACE, true);
    SetKeyDown('A', true);
    EXPECT_EQ(PollPlayKeys(window, table), 1);
    EXPECT_EQ(table[VK_LEFT], 1);
    EXPECT_EQ(table[VK_RIGHT], 0);
    EXPECT_EQ(table[VK_SPACE], 1);
    EXPECT_EQ(table['A'], 7);
}

TEST_F(PlayTest, GameOverSequenceRunsDownToTheTitle)
{
    StartGame();
    // Box to box the enemy touches the ship's right edge; sprite to sprite it leaves the
    // explosion clear.
    enemies[0].x = 402.0;
    enemies[0].y = 420.0;
    NextFrame(100);
    const DWORD hit = GAME_START + 100;
    ASSERT_EQ(player.life, LIFE_EXPLODING);
    EXPECT_EQ(player.lastFrameTime, hit);
    EXPECT_EQ(Sprite(player, EXPLOSION_FIRST_FRAME), 0);
    // Baselines taken before either text appears, for the comparisons after the explosion.
    int textPixelsWhilePlaying = GameOverColourPixels(GAME_OVER_TEXT);
    int scorePixelsWhilePlaying = GameOverColourPixels(FINAL_SCORE_TEXT);

    // The score is frozen: a shot through an enemy counts nothing now.
    SetKeyDown(VK_SPACE, true);
    // Each explosion picture lasts 500 ms, and reaching frame 3 ends the explosion. Only six
    // frames run, so the shot, at 2 pixels a frame, is still in flight at the end.
    const struct {
        DWORD at;
        int frame;
        int life;
    } explosion[] = {
        {hit + 400, 0, LIFE_EXPLODING},  {hit + 500, 1, LIFE_EXPLODING},
        {hit + 999, 1, LIFE_EXPLODING},  {hit + 1000, 2, LIFE_EXPLODING},
        {hit + 1499, 2, LIFE_EXPLODING}, {hit + 1500, 3, LIFE_GAME_OVER},
    };
    for (const auto& step : explosion) {
        SCOPED_TRACE(step.at - hit);
        SetClock(step.at);
        RunFrame(window);
        EXPECT_EQ(player.frame, step.frame);
        EXPECT_EQ(player.life, step.life);
        EXPECT_EQ(scene, SCENE_PLAY);
        // The shot fired after the hit flies on unseen.
        ASSERT_EQ(shot.life, 1);
        EXPECT_GT(Sprite(shot, SHOT_SPRITE), 0);
    }
    EXPECT_EQ(player.points, 0);
    // The frame in which the explosion ends already shows the two texts and no ship.
    EXPECT_GT(GameOverColourPixels(GAME_OVER_TEXT), textPixelsWhilePlaying + 500);
    EXPECT_GT(GameOverColourPixels(FINAL_SCORE_TEXT), scorePixelsWhilePlaying + 200);
    // The 16 by 16 area at the ship's position, where the explosion was drawn.
    EXPECT_EQ(BackgroundMismatches(RECT{386, 448, 402, 464}), 0);

    // The 5000 ms of game over run from the end of the explosion, not from the hit: hit at 10100,
    // over at 11600, title due at 16600. That last frame still shows the text.
    const DWORD over = hit + 1500;
    SetClock(over + 4999);
    RunFrame(window);
    EXPECT_EQ(scene, SCENE_PLAY);
    SetClock(over + 5000);
    RunFrame(window);
    EXPECT_EQ(scene, SCENE_TITLE_INIT);
    EXPECT_GT(GameOverColourPixels(GAME_OVER_TEXT), textPixelsWhilePlaying + 500);

    SetKeyDown(VK_SPACE, false);
    NextFrame(16);
    EXPECT_EQ(scene, SCENE_TITLE);
    EXPECT_EQ(headless::ShownIndex(320, 300), 128);
    EXPECT_EQ(player.life, LIFE_GAME_OVER);
}

// Making a face or a glyph takes longer than a frame (far longer under emulation), so the
// display's set-up makes those of the game-over lines at any score. The glyphs of earlier tests
// are dropped first, so that this set-up starts as a new run's does.
class FreshGlyphsPlayTest : public PlayTest {
protected:
    // Done in this hook because by the time the test body runs, SetUp has already made the faces
    // and glyphs.
    void PrepareDisplay() override { platform::ForgetGlyphs(); }
};

TEST_F(FreshGlyphsPlayTest, FirstGameOverFrameMakesNoFaceOrGlyph)
{
    StartGame();
    const int textPixelsWhilePlaying = GameOverColourPixels(GAME_OVER_TEXT);
    const int scorePixelsWhilePlaying = GameOverColourPixels(FINAL_SCORE_TEXT);
    // Read after a frame of play, so whatever that frame made is not charged to the game-over
    // frame.
    const int fonts = platform::ServedFontCount();
    const int faces = platform::OpenFaceCount();
    const int glyphs = platform::DrawnGlyphCount();
    // Set directly, skipping the explosion, so that the very next frame is the first to draw the
    // two texts.
    player.life = LIFE_GAME_OVER;
    player.points = EVERY_DIGIT_SCORE;
    NextFrame(16);
    ASSERT_EQ(scene, SCENE_PLAY);
    // Shows that both texts were really drawn; without this the unchanged counts below would prove
    // nothing.
    EXPECT_GT(GameOverColourPixels(GAME_OVER_TEXT), textPixelsWhilePlaying + 500);
    EXPECT_GT(GameOverColourPixels(FINAL_SCORE_TEXT), scorePixelsWhilePlaying + 200);
    EXPECT_EQ(platform::ServedFontCount(), fonts);
    EXPECT_EQ(platform::OpenFaceCount(), faces);
    EXPECT_EQ(platform::DrawnGlyphCount(), glyphs);
}
}  // namespace
