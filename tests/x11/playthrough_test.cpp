// The built program in a real X server, played as a player would: the title, a game from the
// first frame to its end, the title again, a second game minimised and restored, and quitting,
// all judged from screenshots. The enemies come as the clock has it, so a step that needs a live
// ship either keeps it where no enemy reaches, or runs again in a fresh game when chance spoiled
// the one it had.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/play_screen.h"
#include "tests/support/program_runs.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/x_session.h"

namespace {

using namespace playscreen;
using runs::Clock;
using runs::milliseconds;
using screen::Image;
using screen::Rgb;

// Names of the screenshots kept for failed checks and for games that chance spoiled.
constexpr const char* FAILED = "failed-";
constexpr const char* SPOILED = "spoiled-";

constexpr int FRAME_RATE_READINGS = 5;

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
// A game's first enemy comes down a pixel a frame and re-enters at the top this many frames after
// the start; later ones start at the top after it, so until it re-enters it is the lowest.
constexpr int FIRST_ENEMY_FRAMES = 432;
constexpr int GOING_ON_MOVE = 10;
// The four enemy paths, by the x of an enemy whose top is at row y: straight down; down, then
// from row 160 one pixel right or left a row; a wave 150 pixels either side of the middle.
enum class Path { STRAIGHT, VEER_RIGHT, VEER_LEFT, WAVE };
constexpr Path PATHS[] = {Path::STRAIGHT, Path::VEER_RIGHT, Path::VEER_LEFT, Path::WAVE};
constexpr int ENEMY_SIZE = 48;
constexpr int MIDDLE_X = 366;
constexpr int VEER_RIGHT_X = 200;
constexpr int VEER_LEFT_X = 532;
constexpr int VEER_ROW = 159;
constexpr int WAVE_SWING = 150;
// An enemy's box reaches the ship's in rows 408 to 431; the chase aims at the middle.
constexpr int FIRST_HIT_ROW = 408;
constexpr int HIT_ROW = 420;

constexpr milliseconds WINDOW_DEADLINE{30000};
constexpr milliseconds FRAME_RATE_DEADLINE{6000};
constexpr milliseconds FRAME_RATE_INTERVAL{1100};
constexpr milliseconds SCENE_DEADLINE{3000};
// Long enough to cross the field at a third of the frame rate.
constexpr milliseconds CROSSING_DEADLINE{15000};
constexpr milliseconds CHASE_DEADLINE{120000};
constexpr milliseconds TITLE_RETURN_DEADLINE{9000};
constexpr milliseconds QUIT_DEADLINE{3000};
// Shorter than two frames: released before the second play frame could fire a shot, which
// would take the first enemy away before the test has watched it.
constexpr milliseconds START_TAP{12};
constexpr int START_TAPS = 20;
// A tap is tried again only after this long without play, as a slow program may see it late.
constexpr milliseconds START_TAP_WAIT{1000};
// Taps that came right after the title appeared were often seen long enough to fire in play
// too; once the title has stood this long they are not.
constexpr milliseconds TITLE_SETTLE_TIME{500};
// Time enough for a shot fired by the start to show above the ship.
constexpr milliseconds SHOT_SHOW_TIME{150};
constexpr milliseconds CLAMP_WATCH{250};
constexpr milliseconds MINIMISED_TIME{2000};
constexpr milliseconds UNMAP_DEADLINE{1000};
constexpr milliseconds GOING_ON_TIME{500};
constexpr int GAME_ATTEMPTS = 3;

// The pixels of a sprite that are not the key colour, as the screen shows them.
struct Ink {
    int x;
    int y;
    Rgb colour;
};
struct ShipFrame {
    int strip;
    std::vector<Ink> ink;
};
struct Point {
    int x;
    int y;
};
struct Ship {
    int x;
    int strip;
};
struct ShipLook {
    Look look;
    Ship ship;
};

double PathX(Path path, int y)
{
    switch (path) {
        case Path::STRAIGHT:
            return MIDDLE_X;
        case Path::VEER_RIGHT:
            return VEER_RIGHT_X + std::max(0, y - VEER_ROW);
        case Path::VEER_LEFT:
            return VEER_LEFT_X - std::max(0, y - VEER_ROW);
        case Path::WAVE:
            return MIDDLE_X + WAVE_SWING * std::sin((y - 1) * std::numbers::pi / 180);
    }
    return MIDDLE_X;
}

// The path that passes nearest to where the enemy's box shows.
Path PathOf(const Box& enemy)
{
    double x = (enemy.left + enemy.right) / 2.0 - ENEMY_SIZE / 2;
    return *std::min_element(std::begin(PATHS), std::end(PATHS), [&](Path a, Path b) {
        return std::abs(PathX(a, enemy.top) - x) < std::abs(PathX(b, enemy.top) - x);
    });
}

// The ship's x whose middle meets the middle of an enemy on this path in the ship's row.
int MeetingX(Path path)
{
    return static_cast<int>(PathX(path, HIT_ROW)) + ENEMY_SIZE / 2 - SHIP_SIZE / 2;
}

double SecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return MillisecondsBetween(from, to) / 1000;
}

class Playthrough : public testing::Test {
public:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        ASSERT_NE(display, nullptr) << "runs under an X server (scripts/test uses xvfb-run)";
        session.emplace(display);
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
        shotsDirectory = std::string(TORVAK_BINARY_DIR) + "/playthrough";
        std::filesystem::create_directories(shotsDirectory);
        for (const char* kind : {FAILED, SPOILED}) screen::ClearKeptPictures(shotsDirectory, kind);
    }

    std::vector<Ink> ShownInk(int sheetLeft, int sheetTop, int size) const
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

    static bool ShowsInk(const Image& picture, const std::vector<Ink>& ink, int x, int y)
    {
        return std::all_of(ink.begin(), ink.end(), [&](const Ink& pixel) {
            return screen::Near(picture.At(x + pixel.x, y + pixel.y), pixel.colour,
                                COLOUR_TOLERANCE);
        });
    }

    // Keeps the screenshot that a failed check judged, named after the step, and says where.
    std::string Evidence(const Image& picture) const
    {
        return screen::KeepPicture(picture, shotsDirectory, FAILED + currentStep);
    }

    // Marks the attempt's game spoiled by chance, keeping the screenshot that shows it.
    void Spoil(const std::string& why, const Image& picture)
    {
        spoiled = why + screen::KeepPicture(picture, shotsDirectory, SPOILED + currentStep);
    }

    void StartProgram()
    {
        directory.emplace("torvak_playthrough_");
        ASSERT_FALSE(directory->Path().empty());
        program.emplace(
            runs::Child::Start({TORVAK_PROGRAM}, directory->Path(), runs::EnvironmentWithout({})));
        auto found = session->FindWindow(WINDOW_TITLE, WINDOW_DEADLINE);
        ASSERT_TRUE(found) << "no window titled TORVAK; standard error:\n"
                           << program->StandardError();
        window = *found;
        session->Focus(window);
        auto root = session->Grab();
        ASSERT_TRUE(root);
        // A window manager may place the window a moment after it shows.
        std::optional<xsession::Geometry> geometry;
        auto end = Clock::now() + SCENE_DEADLINE;
        do {
            geometry = session->WindowGeometry(window);
        } while (!(geometry && geometry->left == 0 && geometry->top == 0 &&
                   geometry->width == root->width && geometry->height == root->height) &&
                 Clock::now() < end);
        ASSERT_TRUE(geometry);
        EXPECT_EQ(geometry->left, 0);
        EXPECT_EQ(geometry->top, 0);
        EXPECT_EQ(geometry->width, root->width) << "the window takes the whole screen";
        EXPECT_EQ(geometry->height, root->height) << "the window takes the whole screen";
        placement =
            screen::PlacePicture(geometry->left, geometry->top, geometry->width, geometry->height);
    }

    Look TakeLook()
    {
        lastLook = playscreen::TakeLook(*session, placement);
        return lastLook;
    }

    // The last look stays in lastLook.
    template <typename Condition>
    std::optional<Look> LookUntil(Condition wanted, milliseconds deadline)
    {
        return playscreen::LookUntil([&] { return TakeLook(); }, wanted, deadline);
    }

    void Save(const Image& picture, const std::string& name)
    {
        EXPECT_TRUE(screen::SavePng(picture, shotsDirectory + "/" + name + ".png"));
    }

    // The pixels of a region that differ from the background picture: the sprites on it.
    Box Sprites(const Image& picture, int left, int top, int right, int bottom) const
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

    // The ship wherever a frame of it shows whole in its rows. It is drawn over everything but
    // the frame-rate line, so an enemy passing beneath hides none of it.
    std::optional<Ship> FindShip(const Image& picture) const
    {
        for (int x = 0; x + SHIP_SIZE <= screen::PICTURE_WIDTH; ++x)
            for (const ShipFrame& frame : shipFrames)
                if (ShowsInk(picture, frame.ink, x, SHIP_TOP)) return Ship{x, frame.strip};
        return std::nullopt;
    }

    // The shot, drawn over the enemies, wherever it shows whole above the ship in columns
    // `left` to `right`.
    std::optional<Point> FindShot(const Image& picture, int left, int right) const
    {
        for (int y = 0; y + SHOT_SIZE <= SHIP_TOP; ++y)
            for (int x = left; x + SHOT_SIZE <= right; ++x)
                if (ShowsInk(picture, shotInk, x, y)) return Point{x, y};
        return std::nullopt;
    }

    std::optional<Box> LowestEnemy(const Image& picture) const
    {
        auto enemies = Enemies(picture, backImage);
        if (enemies.empty()) return std::nullopt;
        return *std::max_element(enemies.begin(), enemies.end(),
                                 [](const Box& a, const Box& b) { return a.top < b.top; });
    }

    // Looks until the ship does as `wanted`. When the game ended instead, which only an enemy on
    // the ship does, the game is marked spoiled and nothing is given.
    template <typename Condition>
    std::optional<ShipLook> WatchShipUntil(Condition wanted, milliseconds deadline)
    {
        auto end = Clock::now() + deadline;
        do {
            Look look = TakeLook();
            auto ship = FindShip(look.picture);
            if (ship && wanted(*ship)) return ShipLook{look, *ship};
            if (!ship && (ShowsGameOver(look.picture, backImage, gameOverColour) ||
                          LooksLikeTitle(look.picture))) {
                Spoil("an enemy came down on the ship", look.picture);
                return std::nullopt;
            }
        } while (Clock::now() < end);
        return std::nullopt;
    }

    // Frames the game can have run by `time`: never more than the highest rate allows.
    int MostFramesPlayedBy(Clock::time_point time) const
    {
        return static_cast<int>(SecondsBetween(gameStartedAfter, time) * MAX_FRAME_RATE) + 1;
    }

    void CheckTitle();
    void StartGame();
    void TryStartingGame();
    void CheckEnemiesComeDown();
    void MoveBothWays();
    void TryMovingBothWays();
    void FireAboveTheShip();
    void GetHit();
    void CheckGameOver();
    void CheckTitleReturns();
    void MinimiseAndRestore();
    void TryMinimisingAndRestoring();
    void QuitWithEscape();
    void RestartProgram();
    void InFreshGames(void (Playthrough::*attempt)(), bool needsGame);

    std::optional<xsession::Session> session;
    std::optional<runs::TestDirectory> directory;
    std::optional<runs::Child> program;
    std::string window;
    screen::Placement placement;
    screen::Bitmap backImage, stringsSheet, titleSheet, charSheet;
    std::vector<ShipFrame> shipFrames;
    std::vector<Ink> shotInk;
    Rgb gameOverColour{};
    std::string shotsDirectory;
    std::string currentStep;
    // Why chance spoiled the game an attempt had, empty while it has not.
    std::string spoiled;
    Look lastLook;
    Clock::time_point gameStartedAfter;
    Look freshGame, firstGameOver, lastBeforeGameOver;
};

void Playthrough::CheckTitle()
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
    EXPECT_GT(Sprites(title, 0, LOGO_TOP, 640, LOGO_TOP + LOGO_ROWS).pixels, 0)
        << "no lettering in the title's rows " << LOGO_TOP << " on" << Evidence(title);
    EXPECT_GT(Sprites(title, 0, PROMPT_TOP, 640, PROMPT_TOP + PROMPT_ROWS).pixels, 0)
        << "no prompt in the title's rows " << PROMPT_TOP << " on" << Evidence(title);
    Save(title, "title");

    // The first interval also holds the start. Later ones show the steady rate, which a machine
    // too busy to wake the program in time for every frame may miss; none may go above it.
    std::vector<int> rates;
    for (int reading = 0; reading < FRAME_RATE_READINGS; ++reading) {
        std::this_thread::sleep_for(FRAME_RATE_INTERVAL);
        const Image& picture = TakeLook().picture;
        std::string line = FrameRateText(picture, stringsSheet);
        auto rate = screen::ParseFrameRateLine(line);
        ASSERT_TRUE(rate) << "frame-rate line read as \"" << line << "\"" << Evidence(picture);
        rates.push_back(*rate);
        ASSERT_LE(*rate, MAX_FRAME_RATE) << line << Evidence(picture);
        if (*rate >= MIN_FRAME_RATE) break;
    }
    RecordProperty("frame_rates", testing::PrintToString(rates));
    EXPECT_GE(rates.back(), MIN_FRAME_RATE)
        << "the frame-rate line read, a second apart: " << testing::PrintToString(rates)
        << Evidence(lastLook.picture);
}

// A fresh game on the title: one enemy and the ship at its start, no shot, no score. A shot
// that a slow tap fired spoils it, as it would take the first enemy away.
void Playthrough::StartGame()
{
    InFreshGames(&Playthrough::TryStartingGame, false);
}

void Playthrough::TryStartingGame()
{
    // A tap shorter than a frame may fall between two polls of the title; it is tried again, but
    // only while the title still shows, as in play Space fires.
    std::this_thread::sleep_for(TITLE_SETTLE_TIME);
    std::optional<Look> play;
    for (int tap = 0; tap < START_TAPS && !play; ++tap) {
        Look before = TakeLook();
        if (LooksLikePlay(before.picture)) {
            play = before;
            break;
        }
        ASSERT_TRUE(LooksLikeTitle(before.picture))
            << "neither the title nor a play frame" << Evidence(before.picture);
        gameStartedAfter = before.start;
        ASSERT_TRUE(session->TapKey("space", START_TAP));
        play = LookUntil(LooksLikePlay, START_TAP_WAIT);
    }
    ASSERT_TRUE(play) << "Space did not start a game" << Evidence(lastLook.picture);
    std::this_thread::sleep_for(SHOT_SHOW_TIME);
    freshGame = TakeLook();
    const Image& frame = freshGame.picture;
    auto enemies = Enemies(frame, backImage);
    int shotX = SHIP_START_X + SHOT_OFFSET;
    bool enemyAboveShot =
        enemies.size() == 1 && enemies[0].left < shotX + SHOT_SIZE && enemies[0].right > shotX;
    if (enemyAboveShot && FindShot(frame, shotX, shotX + SHOT_SIZE)) {
        Spoil("Space was still down in play and fired at the first enemy", frame);
        return;
    }
    if (enemies.empty()) {
        Spoil("no enemy: a shot fired at the start may have taken it", frame);
        return;
    }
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
    EXPECT_EQ(enemies.size(), 1u) << "a new game has its first enemy alone" << Evidence(frame);
    auto ship = FindShip(frame);
    ASSERT_TRUE(ship) << "no ship in rows 448-479" << Evidence(frame);
    EXPECT_EQ(ship->x, SHIP_START_X) << Evidence(frame);
    EXPECT_EQ(ship->strip, STILL_STRIP)
        << "no key held, yet not the still frames" << Evidence(frame);
    Save(frame, "play");
}

void Playthrough::CheckEnemiesComeDown()
{
    auto first = LowestEnemy(freshGame.picture);
    ASSERT_TRUE(first);
    auto lower = LookUntil(
        [&](const Image& p) {
            auto enemy = LowestEnemy(p);
            return enemy && enemy->top >= first->top + COME_DOWN_MOVE;
        },
        SCENE_DEADLINE);
    ASSERT_TRUE(lower) << "the first enemy did not come down " << COME_DOWN_MOVE
                       << " pixels from row " << first->top << Evidence(lastLook.picture);
}

// Early in a fresh game the first enemy is still far from the ship's row while the ship crosses
// the paths; should one reach the ship all the same, the step runs again in a fresh game.
void Playthrough::MoveBothWays()
{
    InFreshGames(&Playthrough::TryMovingBothWays, true);
}

void Playthrough::TryMovingBothWays()
{
    auto start = FindShip(TakeLook().picture);
    ASSERT_TRUE(start) << "no ship" << Evidence(lastLook.picture);
    ASSERT_TRUE(session->KeyDown("Right"));
    auto right =
        WatchShipUntil([&](Ship s) { return s.x >= start->x + RIGHT_MOVE; }, SCENE_DEADLINE);
    ASSERT_TRUE(session->KeyUp("Right"));
    if (!spoiled.empty()) return;
    ASSERT_TRUE(right) << "Right held: the ship did not move " << RIGHT_MOVE
                       << " pixels right of x " << start->x << Evidence(lastLook.picture);
    EXPECT_EQ(right->ship.strip, RIGHT_STRIP)
        << "Right held: not the moving-right frames" << Evidence(right->look.picture);

    ASSERT_TRUE(session->KeyDown("Left"));
    auto leftEnd = WatchShipUntil([](Ship s) { return s.x <= FIELD_LEFT; }, CROSSING_DEADLINE);
    std::optional<ShipLook> stayed;
    if (leftEnd) {
        std::this_thread::sleep_for(CLAMP_WATCH);
        stayed = WatchShipUntil([](Ship) { return true; }, SCENE_DEADLINE);
    }
    ASSERT_TRUE(session->KeyUp("Left"));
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

void Playthrough::FireAboveTheShip()
{
    auto ship = FindShip(TakeLook().picture);
    ASSERT_TRUE(ship && ship->x == FIELD_LEFT)
        << "the ship is not at the field's left end" << Evidence(lastLook.picture);
    auto shotBeside = [&](const Image& p) { return FindShot(p, FIELD_LEFT, ENEMY_PATHS_LEFT); };
    ASSERT_TRUE(session->KeyDown("space"));
    auto flying =
        LookUntil([&](const Image& p) { return shotBeside(p).has_value(); }, SCENE_DEADLINE);
    ASSERT_TRUE(session->KeyUp("space"));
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
// than the wave, so it waits for an enemy instead of following it.
void Playthrough::GetHit()
{
    auto end = Clock::now() + CHASE_DEADLINE;
    Look previous = TakeLook();
    while (Clock::now() < end) {
        Look look = TakeLook();
        if (ShowsGameOver(look.picture, backImage, gameOverColour)) {
            firstGameOver = look;
            lastBeforeGameOver = previous;
            return;
        }
        previous = look;
        auto ship = FindShip(look.picture);
        auto enemies = Enemies(look.picture, backImage);
        if (!ship || enemies.empty()) continue;
        std::sort(enemies.begin(), enemies.end(),
                  [](const Box& a, const Box& b) { return a.top > b.top; });
        int target = MeetingX(PathOf(enemies.front()));
        for (const Box& enemy : enemies) {
            int meeting = MeetingX(PathOf(enemy));
            if (std::abs(meeting - ship->x) < FIRST_HIT_ROW - enemy.top) {
                target = meeting;
                break;
            }
        }
        int distance = target - ship->x;
        if (std::abs(distance) < GRID) continue;
        int steps = std::min(std::abs(distance), SHIP_STEPS_PER_SECOND);
        session->HoldKey(distance > 0 ? "Right" : "Left",
                         milliseconds{steps * 1000 / SHIP_STEPS_PER_SECOND});
    }
    FAIL() << "no enemy hit the ship within " << CHASE_DEADLINE.count() << " ms"
           << Evidence(lastLook.picture);
}

void Playthrough::CheckGameOver()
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

void Playthrough::CheckTitleReturns()
{
    Look lastGameOver = firstGameOver;
    auto end = Clock::now() + TITLE_RETURN_DEADLINE;
    while (Clock::now() < end) {
        Look look = TakeLook();
        if (LooksLikeTitle(look.picture)) {
            // Each look shows a frame from within its own time, so the wait lies between the
            // end of the first look at "Game Over" and the start of the last one, and the start
            // of the look before "Game Over" and the end of this one. Only a wait whose longest
            // bound is under five seconds was certainly too short.
            double least = MillisecondsBetween(firstGameOver.end, lastGameOver.start);
            double most = MillisecondsBetween(lastBeforeGameOver.start, look.end);
            RecordProperty("game_over_wait_ms",
                           std::to_string(least) + " to " + std::to_string(most));
            EXPECT_GE(most, GAME_OVER_WAIT_MS) << "the title came back too soon: after " << least
                                               << " to " << most << " ms" << Evidence(look.picture);
            return;
        }
        if (ShowsGameOver(look.picture, backImage, gameOverColour)) lastGameOver = look;
    }
    FAIL() << "the title did not come back" << Evidence(lastLook.picture);
}

// Early in a fresh game the first enemy counts the frames, so it shows whether the game stood
// still while minimised. Once it could have re-entered at the top it counts no more, and the
// step runs again in a fresh game.
void Playthrough::MinimiseAndRestore()
{
    InFreshGames(&Playthrough::TryMinimisingAndRestoring, true);
}

void Playthrough::TryMinimisingAndRestoring()
{
    Look start = TakeLook();
    auto before = LowestEnemy(start.picture);
    ASSERT_TRUE(before) << "no enemy on the field" << Evidence(start.picture);
    bool manager = session->HasWindowManager();
    ASSERT_TRUE(session->Minimise(window));
    auto unmapEnd = Clock::now() + UNMAP_DEADLINE;
    while (manager && session->WindowViewable(window) && Clock::now() < unmapEnd)
        std::this_thread::sleep_for(milliseconds{20});
    bool minimised = !session->WindowViewable(window);
    auto unmapped = Clock::now();
    RecordProperty("minimised", minimised ? "yes" : "no: nobody acted on the request");
    std::this_thread::sleep_for(MINIMISED_TIME);
    Clock::time_point restoring;
    if (minimised) {
        const Image& hidden = TakeLook().picture;
        EXPECT_FALSE(LooksLikePlay(hidden))
            << "the play picture stayed on the screen while minimised" << Evidence(hidden);
        restoring = Clock::now();
        ASSERT_TRUE(session->Restore(window));
    } else {
        // With no window manager nobody acts on the request: the window stays and plays on.
        EXPECT_FALSE(manager) << "the window manager did not minimise the window";
    }
    session->Focus(window);
    auto back = LookUntil(LooksLikePlay, SCENE_DEADLINE);
    ASSERT_TRUE(back) << "no play frame after restoring" << Evidence(lastLook.picture);
    std::this_thread::sleep_for(GOING_ON_TIME);
    Look later = TakeLook();
    if (MostFramesPlayedBy(later.end) >= FIRST_ENEMY_FRAMES) {
        Spoil("the first enemy may have re-entered at the top", later.picture);
        return;
    }
    auto after = LowestEnemy(back->picture);
    ASSERT_TRUE(after) << "no enemy after restoring" << Evidence(back->picture);
    int moved = after->top - before->top;
    if (minimised) {
        // Frames ran only before the window went and after it was asked back.
        double running =
            SecondsBetween(start.start, unmapped) + SecondsBetween(restoring, back->end);
        int mostMoved = static_cast<int>(running * MAX_FRAME_RATE +
                                         MINIMISED_TIME.count() * SHIP_STEPS_PER_SECOND / 2000);
        EXPECT_LE(moved, mostMoved)
            << "the game ran on while minimised: the first enemy came " << moved
            << " pixels down in " << running << " s of showing" << Evidence(back->picture);
    } else {
        double seconds = SecondsBetween(start.end, back->start);
        EXPECT_GE(moved, seconds * SHIP_STEPS_PER_SECOND / 2)
            << "the game stopped though the window stayed: the first enemy came " << moved
            << " pixels down in " << seconds << " s" << Evidence(back->picture);
    }
    auto goingOn = LowestEnemy(later.picture);
    ASSERT_TRUE(goingOn) << "no enemy after restoring" << Evidence(later.picture);
    EXPECT_GE(goingOn->top - after->top, GOING_ON_MOVE)
        << "the game did not go on after restoring" << Evidence(later.picture);
}

void Playthrough::QuitWithEscape()
{
    session->Focus(window);
    ASSERT_TRUE(session->KeyDown("Escape"));
    auto pressed = Clock::now();
    auto code = program->WaitForExit(QUIT_DEADLINE);
    session->KeyUp("Escape");
    ASSERT_TRUE(code) << "still running " << QUIT_DEADLINE.count() << " ms after Escape";
    EXPECT_EQ(*code, 0);
    RecordProperty("quit_ms", std::to_string(MillisecondsBetween(pressed, Clock::now())));
}

void Playthrough::RestartProgram()
{
    QuitWithEscape();
    if (HasFatalFailure()) return;
    StartProgram();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(LookUntil([&](const Image& p) { return LooksLikeTitle(p); }, FRAME_RATE_DEADLINE))
        << "no title after starting again" << Evidence(lastLook.picture);
}

// Runs the attempt until chance no longer spoils its game, each time again in a fresh one.
void Playthrough::InFreshGames(void (Playthrough::*attempt)(), bool needsGame)
{
    for (int game = 1; game <= GAME_ATTEMPTS; ++game) {
        spoiled.clear();
        (this->*attempt)();
        if (HasFatalFailure() || spoiled.empty()) return;
        std::cout << "[ fresh game ] " << currentStep << ": " << spoiled << std::endl;
        RecordProperty("spoiled_games", game);
        RestartProgram();
        if (needsGame && !HasFatalFailure()) StartGame();
        if (HasFatalFailure()) return;
    }
    FAIL() << "in each of " << GAME_ATTEMPTS << " games " << spoiled;
}

TEST_F(Playthrough, TitleGameGameOverTitleSecondGameAndQuit)
{
    struct Step {
        const char* name;
        void (Playthrough::*run)();
    };
    const Step steps[] = {
        {"start the program", &Playthrough::StartProgram},
        {"the title", &Playthrough::CheckTitle},
        {"Space starts a game", &Playthrough::StartGame},
        {"enemies come down", &Playthrough::CheckEnemiesComeDown},
        {"the ship moves both ways", &Playthrough::MoveBothWays},
        {"the shot flies above the ship", &Playthrough::FireAboveTheShip},
        {"an enemy hits the ship", &Playthrough::GetHit},
        {"game over and the score", &Playthrough::CheckGameOver},
        {"the title comes back", &Playthrough::CheckTitleReturns},
        {"Space starts a second game", &Playthrough::StartGame},
        {"minimise and restore", &Playthrough::MinimiseAndRestore},
        {"Escape quits", &Playthrough::QuitWithEscape},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        currentStep = step.name;
        (this->*step.run)();
        if (HasFatalFailure()) return;
    }
}

}  // namespace
