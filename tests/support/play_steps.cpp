// The playthrough's steps: the title, a game from its first frame to its end, the title again and
// quitting, judged from the picture whatever build shows it.
#include "tests/support/play_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <limits>
#include <thread>

#include "tests/support/enemy_paths.h"

namespace playsteps {
namespace {

using namespace playscreen;
using runs::Clock;
using runs::milliseconds;
using screen::Image;
using screen::Rgb;

// Names of the screenshots kept for failed checks and for games that chance spoiled.
constexpr const char* FAILED = "failed-";
constexpr const char* REDONE = "redone-";
// The third redone game in one run fails it.
constexpr int MOST_REDONE_GAMES = 3;

constexpr int SHOT_SHEET_LEFT = 175;
constexpr int SHOT_SHEET_TOP = 335;
// Three strips of two frames side by side: still, moving right, moving left.
constexpr int SHIP_STRIPS = 3;
constexpr int SHIP_STRIP_FRAMES = 2;
constexpr int STILL_STRIP = 0;
constexpr int RIGHT_STRIP = 1;
constexpr int LEFT_STRIP = 2;
constexpr int RIGHT_MOVE = 10;
constexpr int SHOT_OFFSET = 8;
// No enemy path comes left of this column, so the strip beside it shows the shot alone and a
// ship at the field's left end is out of every enemy's reach.
constexpr int ENEMY_PATHS_LEFT = 200;
constexpr int COME_DOWN_MOVE = 20;

constexpr milliseconds FRAME_RATE_DEADLINE{8000};
constexpr milliseconds FRAME_RATE_INTERVAL{1100};
constexpr milliseconds SCENE_DEADLINE{3000};
// How long a watch waits for the picture to come nearer: many frames even where a loaded machine
// leaves the game a few a second.
constexpr milliseconds PATIENCE{10000};
constexpr milliseconds CHASE_DEADLINE{120000};
constexpr milliseconds TITLE_RETURN_DEADLINE{9000};
constexpr milliseconds QUIT_DEADLINE{5000};
// The title starts a game on Space down at its poll; play fires on Space down at its polls from
// its second frame on. A tap under half a frame, as the display times it, is seen by one poll at
// most, so a shot at the start is a key that leaked into play.
constexpr milliseconds START_TAP{8};
constexpr int START_TAPS = 30;
// A tap may also fall between two polls. It is tried again only when play has not shown for
// this long, over a hundred frames: a program that took the tap shows play in the next one.
constexpr milliseconds START_TAP_WAIT{2000};
// Frames come unevenly just after the title appears; a tap waits until they have settled.
constexpr milliseconds TITLE_SETTLE_TIME{500};
// Play frames enough for a shot fired by the start to show above the ship, counted by the first
// enemy, which comes down a pixel a frame; its box lies on the sprite grid, hence a cell more.
constexpr int SHOT_SHOW_FRAMES = 8;
constexpr milliseconds CLAMP_WATCH{250};
constexpr milliseconds ESCAPE_HOLD{30};

bool HasFatalFailure()
{
    return testing::Test::HasFatalFailure();
}

void HoldKey(Game& game, Key key, milliseconds time)
{
    ASSERT_TRUE(game.KeyDown(key));
    std::this_thread::sleep_for(time);
    ASSERT_TRUE(game.KeyUp(key));
}

}  // namespace

PlaySteps::PlaySteps(Game& game, std::string shotsFolder)
    : game(game), shotsFolder(std::move(shotsFolder))
{
}

void PlaySteps::LoadArt()
{
    auto back = screen::ReadArt("BACKIMG");
    auto strings = screen::ReadArt("STRINGS");
    auto title = screen::ReadArt("TITLE");
    auto sprites = screen::ReadArt("CHAR");
    ASSERT_TRUE(back && strings && title && sprites) << "the art under TORVAK_SOURCE_DIR";
    backImage = *back;
    stringsSheet = *strings;
    titleSheet = *title;
    charSheet = *sprites;
    gameOverColour = NearestColour(backImage, GAME_OVER_COLOUR);
    for (int frame = 0; frame < SHIP_STRIPS * SHIP_STRIP_FRAMES; ++frame)
        shipFrames.push_back({frame / SHIP_STRIP_FRAMES,
                              ShownInk(SHIP_SHEET_LEFT + frame * SHIP_SIZE, 0, SHIP_SIZE)});
    shotInk = ShownInk(SHOT_SHEET_LEFT, SHOT_SHEET_TOP, SHOT_SIZE);
    std::filesystem::create_directories(shotsFolder);
    for (const char* kind : {FAILED, REDONE}) screen::ClearKeptPictures(shotsFolder, kind);
}

void PlaySteps::Run(const std::vector<Step>& steps)
{
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        currentStep = step.name;
        step.run();
        if (HasFatalFailure()) break;
    }
    std::cout << "[ redone   ] " << redoneGames << " games" << std::endl;
    testing::Test::RecordProperty("redone_games", redoneGames);
}

std::vector<PlaySteps::Step> PlaySteps::OneGame()
{
    return {
        {"Space starts a game", [this] { StartGame(); }},
        {"enemies come down", [this] { CheckEnemiesComeDown(); }},
        {"the ship moves both ways", [this] { MoveBothWays(); }},
        {"the shot flies above the ship", [this] { FireAboveTheShip(); }},
        {"an enemy hits the ship", [this] { GetHit(); }},
        {"game over and the score", [this] { CheckGameOver(); }},
        {"the title comes back", [this] { CheckTitleReturns(); }},
    };
}

std::vector<PlaySteps::Ink> PlaySteps::ShownInk(int sheetLeft, int sheetTop, int size) const
{
    Rgb key = NearestColour(backImage, screen::KEY_COLOUR);
    std::vector<Ink> ink;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Rgb shown = NearestColour(backImage, charSheet.At(sheetLeft + x, sheetTop + y));
            if (shown != key) ink.push_back({x, y, shown});
        }
    }
    return ink;
}

bool PlaySteps::ShowsInk(const Image& picture, const std::vector<Ink>& ink, int x, int y)
{
    return std::all_of(ink.begin(), ink.end(), [&](const Ink& pixel) {
        return screen::Near(picture.At(x + pixel.x, y + pixel.y), pixel.colour, COLOUR_TOLERANCE);
    });
}

std::string PlaySteps::Evidence(const Image& picture) const
{
    return screen::KeepPicture(picture, shotsFolder, FAILED + currentStep);
}

void PlaySteps::Redo(const std::string& rule, const Image& picture)
{
    spoiled = rule + screen::KeepPicture(picture, shotsFolder, REDONE + currentStep);
}

Look PlaySteps::TakeLook()
{
    lastLook = game.TakeLook();
    return lastLook;
}

// The last look stays in lastLook.
std::optional<Look> PlaySteps::LookUntil(const std::function<bool(const Image&)>& wanted,
                                         milliseconds deadline)
{
    return playscreen::LookUntil([&] { return TakeLook(); }, wanted, deadline);
}

void PlaySteps::Save(const Image& picture, const std::string& name)
{
    EXPECT_TRUE(screen::SavePng(picture, shotsFolder + "/" + name + ".png"));
}

// The pixels of a region that differ from the background picture: the sprites on it.
Box PlaySteps::Sprites(const Image& picture, int left, int top, int right, int bottom) const
{
    Box box{right, bottom, left, top, 0};
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (screen::Near(picture.At(x, y), backImage.At(x, y), COLOUR_TOLERANCE)) continue;
            box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                   std::max(box.bottom, y + 1), box.pixels + 1};
        }
    }
    return box;
}

// The ship wherever a frame of it shows whole in its rows. It is drawn over everything but the
// frame-rate line, so an enemy passing beneath hides none of it.
std::optional<PlaySteps::Ship> PlaySteps::FindShip(const Image& picture) const
{
    for (int x = 0; x + SHIP_SIZE <= screen::PICTURE_WIDTH; ++x)
        for (const ShipFrame& frame : shipFrames)
            if (ShowsInk(picture, frame.ink, x, SHIP_TOP)) return Ship{x, frame.strip};
    return std::nullopt;
}

// The shot, drawn over the enemies, wherever it shows whole above the ship in columns `left` to
// `right`.
std::optional<PlaySteps::Point> PlaySteps::FindShot(const Image& picture, int left, int right) const
{
    for (int y = 0; y + SHOT_SIZE <= SHIP_TOP; ++y)
        for (int x = left; x + SHOT_SIZE <= right; ++x)
            if (ShowsInk(picture, shotInk, x, y)) return Point{x, y};
    return std::nullopt;
}

std::optional<Box> PlaySteps::LowestEnemy(const Image& picture) const
{
    return playscreen::LowestEnemy(picture, backImage);
}

// Looks until the lowest enemy stands `rows` below row `top`, as long as it keeps coming down.
std::optional<Look> PlaySteps::WatchEnemyComeDown(int top, int rows)
{
    int lowest = top;
    return Watch([&] { return TakeLook(); },
                 [&](const Look& look) {
                     auto enemy = LowestEnemy(look.picture);
                     if (!enemy || enemy->top <= lowest) return Seen::NOTHING_NEW;
                     lowest = enemy->top;
                     return enemy->top >= top + rows ? Seen::WANTED : Seen::NEARER;
                 },
                 PATIENCE);
}

// Looks until the ship is `distance` 0 from where it is wanted, waiting as long as it keeps coming
// nearer. When the game ended instead, the game is redone: by the game's rules an enemy that
// reaches the ship ends it, and the enemies' paths are chance.
std::optional<PlaySteps::ShipLook> PlaySteps::WatchShipUntil(
    const std::function<int(Ship)>& distance, milliseconds patience)
{
    std::optional<ShipLook> found;
    int nearest = std::numeric_limits<int>::max();
    Watch([&] { return TakeLook(); },
          [&](const Look& look) {
              auto ship = FindShip(look.picture);
              if (!ship) {
                  if (!ShowsGameOver(look.picture, backImage, gameOverColour) &&
                      !LooksLikeTitle(look.picture))
                      return Seen::NOTHING_NEW;
                  Redo("an enemy came down on the ship", look.picture);
                  return Seen::NEVER;
              }
              const int away = distance(*ship);
              if (away <= 0) {
                  found = ShipLook{look, *ship};
                  return Seen::WANTED;
              }
              if (away >= nearest) return Seen::NOTHING_NEW;
              nearest = away;
              return Seen::NEARER;
          },
          patience);
    return found;
}

int PlaySteps::MostFramesPlayedBy(Clock::time_point time) const
{
    return static_cast<int>(MillisecondsBetween(gameStartedAfter, time) / 1000 * MAX_FRAME_RATE) +
           1;
}

void PlaySteps::StartProgram()
{
    std::string failure = game.Start();
    ASSERT_TRUE(failure.empty()) << failure;
}

void PlaySteps::CheckTitle()
{
    auto withRate = LookUntil(
        [&](const Image& p) {
            return LooksLikeTitle(p) && screen::ParseFrameRateLine(FrameRateText(p, stringsSheet));
        },
        FRAME_RATE_DEADLINE);
    ASSERT_TRUE(withRate) << "no title with a frame-rate line; the line read \""
                          << FrameRateText(lastLook.picture, stringsSheet) << "\""
                          << Evidence(lastLook.picture);
    const Image& title = withRate->picture;
    int wrong = 0;
    std::string firstWrong;
    for (int y = 0; y < screen::PICTURE_HEIGHT; ++y) {
        for (int x = 0; x < screen::PICTURE_WIDTH; ++x) {
            if (InFrameRateCells(x, y)) continue;
            if (screen::Near(title.At(x, y), ExpectedTitlePixel(titleSheet, x, y),
                             COLOUR_TOLERANCE))
                continue;
            if (wrong++ == 0) firstWrong = std::to_string(x) + "," + std::to_string(y);
        }
    }
    EXPECT_EQ(wrong, 0) << "pixels unlike the fill, lettering and prompt; first at " << firstWrong
                        << Evidence(title);
    EXPECT_GT(Sprites(title, 0, LOGO_TOP, screen::PICTURE_WIDTH, LOGO_TOP + LOGO_ROWS).pixels, 0)
        << "no lettering in the title's rows " << LOGO_TOP << " on" << Evidence(title);
    EXPECT_GT(Sprites(title, 0, PROMPT_TOP, screen::PICTURE_WIDTH, PROMPT_TOP + PROMPT_ROWS).pixels,
              0)
        << "no prompt in the title's rows " << PROMPT_TOP << " on" << Evidence(title);
    Save(title, "title");

    // A second on, the line still counts the frames, never more than the pacing allows. How many
    // a loaded machine leaves the game is no rule of the picture's: the 60 a second are shown by
    // the pacing benchmark (torvak_pacing) and scripts/measure, on a machine of their own.
    std::this_thread::sleep_for(FRAME_RATE_INTERVAL);
    const Image& later = TakeLook().picture;
    const std::string line = FrameRateText(later, stringsSheet);
    const auto rate = screen::ParseFrameRateLine(line);
    ASSERT_TRUE(rate) << "frame-rate line read as \"" << line << "\"" << Evidence(later);
    testing::Test::RecordProperty("frame_rate", *rate);
    EXPECT_GT(*rate, 0) << line << Evidence(later);
    EXPECT_LE(*rate, MAX_FRAME_RATE_LINE) << line << Evidence(later);
}

std::optional<Look> PlaySteps::TapUntilPlay(std::string& failure)
{
    std::this_thread::sleep_for(TITLE_SETTLE_TIME);
    std::optional<Look> play;
    int tap = 0;
    for (; tap < START_TAPS && !play; ++tap) {
        Look before = TakeLook();
        if (!LooksLikeTitle(before.picture)) {
            failure = "no title to start a game from" + Evidence(before.picture);
            return std::nullopt;
        }
        gameStartedAfter = before.start;
        if (!game.TapKey(Key::SPACE, START_TAP)) {
            failure = "Space could not be tapped";
            return std::nullopt;
        }
        play = LookUntil(LooksLikePlay, START_TAP_WAIT);
    }
    if (!play) failure = std::to_string(START_TAPS) + " taps of Space did not start a game";
    std::cout << "[ started  ] " << currentStep << ": at tap " << tap << std::endl;
    return play;
}

void PlaySteps::StartGame()
{
    std::string failure;
    auto play = TapUntilPlay(failure);
    ASSERT_TRUE(play) << failure;
    auto first = LowestEnemy(play->picture);
    ASSERT_TRUE(first) << "no enemy in a fresh game" << Evidence(play->picture);
    auto later = WatchEnemyComeDown(first->top, SHOT_SHOW_FRAMES + GRID);
    ASSERT_TRUE(later) << "the first enemy did not come down" << Evidence(lastLook.picture);
    freshGame = *later;
    const Image& frame = freshGame.picture;
    ASSERT_TRUE(LooksLikePlay(frame)) << "play did not go on" << Evidence(frame);
    int shotX = SHIP_START_X + SHOT_OFFSET;
    ASSERT_FALSE(FindShot(frame, shotX, shotX + SHOT_SIZE))
        << "Space, tapped once on the title, was still down in play and fired" << Evidence(frame);
    auto enemies = Enemies(frame, backImage);
    ASSERT_FALSE(enemies.empty()) << "no enemy in a fresh game" << Evidence(frame);
    EXPECT_EQ(enemies.size(), 1u) << "a new game has its first enemy alone" << Evidence(frame);
    int notStrip = 0;
    for (int y = 0; y < screen::PICTURE_HEIGHT; ++y) {
        for (int x = 0; x < screen::PICTURE_WIDTH; ++x) {
            bool strip = x < FIELD_LEFT || x >= FIELD_RIGHT;
            if (!strip || InFrameRateCells(x, y) || InScoreCells(x, y)) continue;
            if (!screen::Near(frame.At(x, y), STRIP_COLOUR, COLOUR_TOLERANCE)) ++notStrip;
        }
    }
    EXPECT_EQ(notStrip, 0) << "strips at x 0-149 and 630-639 not all grey blue" << Evidence(frame);
    EXPECT_EQ(ScoreText(frame, stringsSheet), "SCORE 00000000") << Evidence(frame);
    auto ship = FindShip(frame);
    ASSERT_TRUE(ship) << "no ship in rows 448-479" << Evidence(frame);
    EXPECT_EQ(ship->x, SHIP_START_X) << Evidence(frame);
    EXPECT_EQ(ship->strip, STILL_STRIP)
        << "no key held, yet not the still frames" << Evidence(frame);
    Save(frame, "play");
}

void PlaySteps::CheckEnemiesComeDown()
{
    auto first = LowestEnemy(freshGame.picture);
    ASSERT_TRUE(first);
    auto lower = WatchEnemyComeDown(first->top, COME_DOWN_MOVE);
    ASSERT_TRUE(lower) << "the first enemy did not come down " << COME_DOWN_MOVE
                       << " pixels from row " << first->top << Evidence(lastLook.picture);
}

// Early in a fresh game the first enemy is still far from the ship's row while the ship crosses
// the paths; should one reach the ship all the same, the step runs again in a fresh game.
void PlaySteps::MoveBothWays()
{
    InFreshGames([&] { TryMovingBothWays(); });
}

void PlaySteps::TryMovingBothWays()
{
    auto start = FindShip(TakeLook().picture);
    ASSERT_TRUE(start) << "no ship" << Evidence(lastLook.picture);
    ASSERT_TRUE(game.KeyDown(Key::RIGHT));
    auto right = WatchShipUntil([&](Ship s) { return start->x + RIGHT_MOVE - s.x; }, PATIENCE);
    ASSERT_TRUE(game.KeyUp(Key::RIGHT));
    if (!spoiled.empty()) return;
    ASSERT_TRUE(right) << "Right held: the ship did not move " << RIGHT_MOVE
                       << " pixels right of x " << start->x << Evidence(lastLook.picture);
    EXPECT_EQ(right->ship.strip, RIGHT_STRIP)
        << "Right held: not the moving-right frames" << Evidence(right->look.picture);

    ASSERT_TRUE(game.KeyDown(Key::LEFT));
    auto leftEnd = WatchShipUntil([](Ship s) { return s.x - FIELD_LEFT; }, PATIENCE);
    std::optional<ShipLook> stayed;
    if (leftEnd) {
        std::this_thread::sleep_for(CLAMP_WATCH);
        stayed = WatchShipUntil([](Ship) { return 0; }, SCENE_DEADLINE);
    }
    ASSERT_TRUE(game.KeyUp(Key::LEFT));
    if (!spoiled.empty()) return;
    ASSERT_TRUE(leftEnd) << "Left held: the ship did not reach the field's left end, x "
                         << FIELD_LEFT << Evidence(lastLook.picture);
    EXPECT_EQ(leftEnd->ship.x, FIELD_LEFT)
        << "the ship left the field" << Evidence(leftEnd->look.picture);
    ASSERT_TRUE(stayed) << "no ship at the left end" << Evidence(lastLook.picture);
    EXPECT_EQ(stayed->ship.x, FIELD_LEFT) << "Left still held: the ship did not stop at x "
                                          << FIELD_LEFT << Evidence(stayed->look.picture);
    EXPECT_EQ(stayed->ship.strip, LEFT_STRIP)
        << "Left held: not the moving-left frames" << Evidence(stayed->look.picture);
}

void PlaySteps::FireAboveTheShip()
{
    auto ship = FindShip(TakeLook().picture);
    ASSERT_TRUE(ship && ship->x == FIELD_LEFT)
        << "the ship is not at the field's left end" << Evidence(lastLook.picture);
    auto shotBeside = [&](const Image& p) { return FindShot(p, FIELD_LEFT, ENEMY_PATHS_LEFT); };
    ASSERT_TRUE(game.KeyDown(Key::SPACE));
    auto flying =
        LookUntil([&](const Image& p) { return shotBeside(p).has_value(); }, SCENE_DEADLINE);
    ASSERT_TRUE(game.KeyUp(Key::SPACE));
    ASSERT_TRUE(flying) << "Space held: no shot above the ship in x " << FIELD_LEFT << "-"
                        << ENEMY_PATHS_LEFT << Evidence(lastLook.picture);
    auto shot = shotBeside(flying->picture);
    EXPECT_EQ(shot->x, FIELD_LEFT + SHOT_OFFSET)
        << "the shot starts 8 pixels right of the ship's x" << Evidence(flying->picture);
    auto higher = LookUntil(
        [&](const Image& p) {
            auto later = shotBeside(p);
            return later && later->y < shot->y;
        },
        SCENE_DEADLINE);
    ASSERT_TRUE(higher) << "the shot did not fly up from row " << shot->y
                        << Evidence(lastLook.picture);
}

// Steers the ship to where the next enemy it can reach in time will come down on it, until one
// touches it and "Game Over" shows. The ship moves as fast as the slanting paths do, and slower
// than the wave, so it waits for an enemy instead of following it. The game reads the clock that
// times "Game Over" at the start of its first such frame, once the frame before is on the screen;
// a picture that changed between two looks came after the first of them began, so that clock was
// read no earlier.
void PlaySteps::GetHit()
{
    Look previous = TakeLook();
    gameOverClockAfter = gameStartedAfter;
    // A key is held until the ship has gone its steps, or stands at the field's end.
    bool holding = false;
    Key held = Key::LEFT;
    int heldFrom = 0;
    int heldSteps = 0;
    auto steer = [&](const Look& look) {
        if (ShowsGameOver(look.picture, backImage, gameOverColour)) return Seen::WANTED;
        if (look.picture.rgb != previous.picture.rgb) gameOverClockAfter = previous.start;
        previous = look;
        auto ship = FindShip(look.picture);
        if (!ship) return Seen::NOTHING_NEW;
        if (holding) {
            const bool atEnd = ship->x <= FIELD_LEFT || ship->x >= FIELD_RIGHT - SHIP_SIZE;
            if (std::abs(ship->x - heldFrom) < heldSteps && !atEnd) return Seen::NOTHING_NEW;
            holding = false;
            if (!game.KeyUp(held)) return Seen::NEVER;
        }
        auto enemies = Enemies(look.picture, backImage);
        if (enemies.empty()) return Seen::NOTHING_NEW;
        int distance = enemypaths::MeetingPlace(enemies, ship->x) - ship->x;
        if (std::abs(distance) < GRID) return Seen::NOTHING_NEW;
        held = distance > 0 ? Key::RIGHT : Key::LEFT;
        heldFrom = ship->x;
        heldSteps = std::min(std::abs(distance), SHIP_STEPS_PER_SECOND);
        holding = game.KeyDown(held);
        return holding ? Seen::NOTHING_NEW : Seen::NEVER;
    };
    auto over = Watch([&] { return TakeLook(); }, steer, CHASE_DEADLINE);
    if (holding) {
        EXPECT_TRUE(game.KeyUp(held));
    }
    ASSERT_TRUE(over) << "no enemy hit the ship within " << CHASE_DEADLINE.count() << " ms"
                      << Evidence(lastLook.picture);
    firstGameOver = *over;
}

void PlaySteps::CheckGameOver()
{
    const Image& over = firstGameOver.picture;
    EXPECT_GE(CountColour(over, backImage, gameOverColour, GAME_OVER_X, GAME_OVER_Y,
                          GAME_OVER_X + 100, GAME_OVER_Y + GAME_OVER_HEIGHT),
              GAME_OVER_MIN_PIXELS / 4)
        << "no text at the start of \"Game Over\" near (30, 180)" << Evidence(over);
    EXPECT_GE(CountColour(over, backImage, gameOverColour, FINAL_SCORE_X, FINAL_SCORE_Y,
                          screen::PICTURE_WIDTH, FINAL_SCORE_Y + FINAL_SCORE_HEIGHT),
              FINAL_SCORE_MIN_PIXELS)
        << "no final score at (100, 300)" << Evidence(over);
    std::string score = ScoreText(over, stringsSheet);
    EXPECT_EQ(score.substr(0, 6), "SCORE ") << score << Evidence(over);
    EXPECT_EQ(score.find_first_not_of("0123456789", 6), std::string::npos)
        << score << Evidence(over);
    EXPECT_TRUE(score.ends_with("00")) << "scores go in hundreds: " << score << Evidence(over);
    Save(over, "gameover");
}

void PlaySteps::CheckTitleReturns()
{
    Look lastGameOver = firstGameOver;
    auto title = Watch([&] { return TakeLook(); },
                       [&](const Look& look) {
                           if (LooksLikeTitle(look.picture)) return Seen::WANTED;
                           if (ShowsGameOver(look.picture, backImage, gameOverColour))
                               lastGameOver = look;
                           return Seen::NOTHING_NEW;
                       },
                       TITLE_RETURN_DEADLINE);
    ASSERT_TRUE(title) << "the title did not come back" << Evidence(lastLook.picture);
    // The five seconds run on the game's clock from its first "Game Over" frame, which may take
    // long to draw where the program runs slower than natively (its first text), so the longest
    // bound starts when that clock can first have been read, not when the text showed. Only a
    // wait whose longest bound is under five seconds was certainly too short; the shortest is how
    // long "Game Over" was seen.
    double least = MillisecondsBetween(firstGameOver.end, lastGameOver.start);
    double most = MillisecondsBetween(gameOverClockAfter, title->end);
    testing::Test::RecordProperty("game_over_wait_ms",
                                  std::to_string(least) + " to " + std::to_string(most));
    EXPECT_GE(most, GAME_OVER_WAIT_MS) << "the title came back too soon: after " << least << " to "
                                       << most << " ms" << Evidence(title->picture);
}

void PlaySteps::QuitWithEscape()
{
    HoldKey(game, Key::ESCAPE, ESCAPE_HOLD);
    if (HasFatalFailure()) return;
    auto code = game.WaitForExit(QUIT_DEADLINE);
    ASSERT_TRUE(code) << "still running " << QUIT_DEADLINE.count() << " ms after Escape";
    EXPECT_EQ(*code, 0) << "standard error:\n" << game.StandardError();
}

void PlaySteps::RestartProgram()
{
    QuitWithEscape();
    if (HasFatalFailure()) return;
    StartProgram();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(LookUntil(LooksLikeTitle, FRAME_RATE_DEADLINE))
        << "no title after starting again" << Evidence(lastLook.picture);
}

void PlaySteps::InFreshGames(const std::function<void()>& attempt)
{
    for (;;) {
        spoiled.clear();
        attempt();
        if (HasFatalFailure() || spoiled.empty()) return;
        ++redoneGames;
        std::cout << "[ redone   ] " << currentStep << ": " << spoiled << std::endl;
        ASSERT_LT(redoneGames, MOST_REDONE_GAMES)
            << redoneGames << " games redone in one run; the last: " << spoiled;
        RestartProgram();
        if (HasFatalFailure()) return;
        StartGame();
        if (HasFatalFailure()) return;
    }
}

}  // namespace playsteps
