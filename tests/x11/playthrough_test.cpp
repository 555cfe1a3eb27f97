// The built program in a real X server, played as a player would: the title, a game from the
// first frame to its end, minimising, the title again and quitting, all judged from screenshots.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_runs.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/x_session.h"

namespace {

using runs::Clock;
using runs::milliseconds;
using screen::Image;
using screen::Rgb;

constexpr const char* WINDOW_TITLE = "TORVAK";
constexpr Rgb TITLE_FILL{7, 4, 48};
constexpr Rgb STRIP_COLOUR{121, 134, 150};
constexpr Rgb GAME_OVER_COLOUR{0, 255, 255};
constexpr int COLOUR_TOLERANCE = 3;

constexpr int FONT_CELL_WIDTH = 8;
constexpr int FONT_CELL_HEIGHT = 16;
constexpr int FRAME_RATE_CELLS = 8;
constexpr int SCORE_X = 20;
constexpr int SCORE_Y = 50;
constexpr int SCORE_FONT_ROW = 1;
constexpr int SCORE_CELLS = 14;
constexpr int MIN_FRAME_RATE = 59;
constexpr int MAX_FRAME_RATE = 61;

constexpr int LOGO_TOP = 100;
constexpr int LOGO_ROWS = 100;
constexpr int PROMPT_TOP = 350;
constexpr int PROMPT_ROWS = 35;
constexpr int PROMPT_SHEET_TOP = 100;

constexpr int FIELD_LEFT = 150;
constexpr int FIELD_RIGHT = 630;
constexpr int SHIP_TOP = 448;
constexpr int SHIP_SIZE = 32;
constexpr int SHIP_START_X = 386;
constexpr int SHIP_SHEET_LEFT = 64;
// Three strips of two frames: still, moving right, moving left.
constexpr int SHIP_FRAMES_WIDTH = 192;
constexpr int SHOT_OFFSET = 8;
constexpr int SHOT_SIZE = 16;
// No enemy path comes left of this column, so the strip beside it shows the shot alone.
constexpr int ENEMY_PATHS_LEFT = 200;
// Sprites are found on a grid of this many pixels.
constexpr int GRID = 4;
constexpr int SHIP_STEPS_PER_SECOND = 60;

constexpr int GAME_OVER_X = 30;
constexpr int GAME_OVER_Y = 180;
constexpr int GAME_OVER_HEIGHT = 128;
constexpr int FINAL_SCORE_X = 100;
constexpr int FINAL_SCORE_Y = 300;
constexpr int FINAL_SCORE_HEIGHT = 64;
constexpr int GAME_OVER_MIN_PIXELS = 300;
constexpr int FINAL_SCORE_MIN_PIXELS = 150;
constexpr int GAME_OVER_WAIT_MS = 5000;

constexpr milliseconds WINDOW_DEADLINE{10000};
constexpr milliseconds FRAME_RATE_DEADLINE{6000};
constexpr milliseconds SCENE_DEADLINE{3000};
constexpr milliseconds CHASE_DEADLINE{120000};
constexpr milliseconds TITLE_RETURN_DEADLINE{9000};
constexpr milliseconds QUIT_DEADLINE{1000};
// Shorter than two frames: released before the second play frame could fire a shot, which
// would take the first enemy away before the test has watched it.
constexpr milliseconds START_TAP{12};
constexpr int START_TAPS = 20;
constexpr milliseconds START_TAP_WAIT{400};
constexpr milliseconds MINIMISED_TIME{2000};
constexpr milliseconds UNMAP_DEADLINE{1000};

struct Box {
    int left = 0;
    int top = 0;
    int right = 0;  // exclusive
    int bottom = 0;
    int pixels = 0;
};

// One look at the screen and when it was taken: the shown frame lies between start and end.
struct Look {
    Image picture;
    Clock::time_point start;
    Clock::time_point end;
};

double MillisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

Rgb NearestColour(const screen::Bitmap& palette, Rgb wanted)
{
    auto distance = [&](Rgb c) {
        int r = c.red - wanted.red, g = c.green - wanted.green, b = c.blue - wanted.blue;
        return r * r + g * g + b * b;
    };
    return *std::min_element(palette.colours.begin(), palette.colours.end(),
                             [&](Rgb a, Rgb b) { return distance(a) < distance(b); });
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
        shotsDirectory = std::string(TORVAK_BINARY_DIR) + "/playthrough";
        mkdir(shotsDirectory.c_str(), 0755);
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
        auto geometry = session->WindowGeometry(window);
        ASSERT_TRUE(geometry);
        auto root = session->Grab();
        ASSERT_TRUE(root);
        EXPECT_EQ(geometry->left, 0);
        EXPECT_EQ(geometry->top, 0);
        EXPECT_EQ(geometry->width, root->width) << "the window takes the whole screen";
        EXPECT_EQ(geometry->height, root->height) << "the window takes the whole screen";
        placement =
            screen::PlacePicture(geometry->left, geometry->top, geometry->width, geometry->height);
    }

    Look TakeLook()
    {
        Look look;
        look.start = Clock::now();
        auto shot = session->Grab();
        look.end = Clock::now();
        if (shot) look.picture = screen::ExtractPicture(*shot, placement);
        return look;
    }

    // Looks until `wanted` holds, or gives the last look when the deadline passes first.
    template <typename Condition>
    std::optional<Look> LookUntil(Condition wanted, milliseconds deadline)
    {
        auto end = Clock::now() + deadline;
        do {
            Look look = TakeLook();
            if (!look.picture.rgb.empty() && wanted(look.picture)) return look;
        } while (Clock::now() < end);
        return std::nullopt;
    }

    void Save(const Image& picture, const std::string& name)
    {
        EXPECT_TRUE(screen::SavePng(picture, shotsDirectory + "/" + name + ".png"));
    }

    std::string FrameRateText(const Image& picture)
    {
        return screen::DecodeBitmapText(picture, stringsSheet, 0, 0, 0, FRAME_RATE_CELLS);
    }

    std::string ScoreText(const Image& picture)
    {
        return screen::DecodeBitmapText(picture, stringsSheet, SCORE_X, SCORE_Y, SCORE_FONT_ROW,
                                        SCORE_CELLS);
    }

    static bool InFrameRateCells(int x, int y)
    {
        return x < FRAME_RATE_CELLS * FONT_CELL_WIDTH && y < FONT_CELL_HEIGHT;
    }

    static bool InScoreCells(int x, int y)
    {
        return x >= SCORE_X && x < SCORE_X + SCORE_CELLS * FONT_CELL_WIDTH && y >= SCORE_Y &&
               y < SCORE_Y + FONT_CELL_HEIGHT;
    }

    // The title as it must look: the fill, with the two bands of the artwork keyed over it.
    Rgb ExpectedTitlePixel(int x, int y) const
    {
        int sheetY = -1;
        if (y >= LOGO_TOP && y < LOGO_TOP + LOGO_ROWS) sheetY = y - LOGO_TOP;
        if (y >= PROMPT_TOP && y < PROMPT_TOP + PROMPT_ROWS)
            sheetY = y - PROMPT_TOP + PROMPT_SHEET_TOP;
        if (sheetY < 0) return TITLE_FILL;
        Rgb art = titleSheet.At(x, sheetY);
        return art == screen::KEY_COLOUR ? TITLE_FILL : art;
    }

    bool LooksLikeTitle(const Image& picture) const
    {
        for (int y : {20, 250, 300, 420, 470})
            for (int x : {5, 320, 635})
                if (!screen::Near(picture.At(x, y), TITLE_FILL, COLOUR_TOLERANCE)) return false;
        return true;
    }

    // Points of both strips that no text of a play frame covers.
    static bool LooksLikePlay(const Image& picture)
    {
        const int points[][2] = {{5, 100}, {140, 100}, {632, 100}, {639, 100}, {5, 250},
                                 {5, 470}, {140, 470}, {632, 470}, {639, 470}};
        for (const auto& point : points)
            if (!screen::Near(picture.At(point[0], point[1]), STRIP_COLOUR, COLOUR_TOLERANCE))
                return false;
        return true;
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

    std::optional<Box> Ship(const Image& picture) const
    {
        Box ship = Sprites(picture, FIELD_LEFT, SHIP_TOP, FIELD_RIGHT, SHIP_TOP + SHIP_SIZE);
        if (ship.pixels == 0) return std::nullopt;
        return ship;
    }

    // Columns of the ship's frames, still and moving, that hold anything but the key colour, so
    // that a ship's box on screen can be turned back into its x.
    std::pair<int, int> ShipInkColumns() const
    {
        int first = SHIP_SIZE, last = -1;
        for (int y = 0; y < SHIP_SIZE; ++y) {
            for (int x = 0; x < SHIP_FRAMES_WIDTH; ++x) {
                if (charSheet.At(SHIP_SHEET_LEFT + x, y) == charSheet.At(0, 0)) continue;
                first = std::min(first, x % SHIP_SIZE);
                last = std::max(last, x % SHIP_SIZE);
            }
        }
        return {first, last};
    }

    // The sprites of a region one box each: cells of the grid that hold pixels unlike the
    // background, joined when they touch, as the parts of one sprite do.
    std::vector<Box> SpriteBoxes(const Image& picture, int left, int top, int right,
                                 int bottom) const
    {
        int columns = (right - left + GRID - 1) / GRID, rows = (bottom - top + GRID - 1) / GRID;
        std::vector<char> marked(columns * rows, 0);
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (!screen::Near(picture.At(x, y), backImage.At(x, y), COLOUR_TOLERANCE))
                    marked[(y - top) / GRID * columns + (x - left) / GRID] = 1;
        std::vector<Box> boxes;
        for (int start = 0; start < columns * rows; ++start) {
            if (marked[start] != 1) continue;
            Box box{right, bottom, left, top, 0};
            std::vector<int> open{start};
            marked[start] = 2;
            while (!open.empty()) {
                int cell = open.back();
                open.pop_back();
                int cx = cell % columns, cy = cell / columns;
                box = {std::min(box.left, left + cx * GRID), std::min(box.top, top + cy * GRID),
                       std::max(box.right, std::min(right, left + (cx + 1) * GRID)),
                       std::max(box.bottom, std::min(bottom, top + (cy + 1) * GRID)),
                       box.pixels + 1};
                for (int ny = std::max(0, cy - 1); ny <= std::min(rows - 1, cy + 1); ++ny) {
                    for (int nx = std::max(0, cx - 1); nx <= std::min(columns - 1, cx + 1); ++nx) {
                        if (marked[ny * columns + nx] != 1) continue;
                        marked[ny * columns + nx] = 2;
                        open.push_back(ny * columns + nx);
                    }
                }
            }
            boxes.push_back(box);
        }
        return boxes;
    }

    // Enemies above the ship's rows: sprites larger than the shot.
    std::vector<Box> Enemies(const Image& picture) const
    {
        std::vector<Box> enemies;
        for (const Box& box : SpriteBoxes(picture, FIELD_LEFT, 0, FIELD_RIGHT, SHIP_TOP))
            if (std::max(box.right - box.left, box.bottom - box.top) > SHOT_SIZE + GRID)
                enemies.push_back(box);
        return enemies;
    }

    std::optional<Box> LowestEnemy(const Image& picture) const
    {
        auto enemies = Enemies(picture);
        if (enemies.empty()) return std::nullopt;
        return *std::max_element(enemies.begin(), enemies.end(),
                                 [](const Box& a, const Box& b) { return a.bottom < b.bottom; });
    }

    int CountColour(const Image& picture, Rgb colour, int left, int top, int right,
                    int bottom) const
    {
        int count = 0;
        for (int y = top; y < std::min(bottom, screen::PICTURE_HEIGHT); ++y)
            for (int x = left; x < std::min(right, screen::PICTURE_WIDTH); ++x)
                if (screen::Near(picture.At(x, y), colour, COLOUR_TOLERANCE) &&
                    !(picture.At(x, y) == backImage.At(x, y)))
                    ++count;
        return count;
    }

    bool ShowsGameOver(const Image& picture) const
    {
        return LooksLikePlay(picture) &&
               CountColour(picture, gameOverColour, GAME_OVER_X, GAME_OVER_Y, screen::PICTURE_WIDTH,
                           GAME_OVER_Y + GAME_OVER_HEIGHT) >= GAME_OVER_MIN_PIXELS;
    }

    void CheckTitle();
    void StartGame();
    void CheckEnemiesComeDown();
    void MinimiseAndRestore();
    void MoveBothWays();
    void FireAboveTheShip();
    void GetHit();
    void CheckGameOver();
    void CheckTitleReturns();
    void QuitWithEscape();

    std::optional<xsession::Session> session;
    std::optional<runs::TestDirectory> directory;
    std::optional<runs::Child> program;
    std::string window;
    screen::Placement placement;
    screen::Bitmap backImage, stringsSheet, titleSheet, charSheet;
    Rgb gameOverColour{};
    std::string shotsDirectory;
    Image lastPlay;
    Look firstGameOver, lastBeforeGameOver;
};

void Playthrough::CheckTitle()
{
    auto withRate = LookUntil(
        [&](const Image& p) {
            return LooksLikeTitle(p) && screen::ParseFrameRateLine(FrameRateText(p));
        },
        FRAME_RATE_DEADLINE);
    ASSERT_TRUE(withRate) << "no title with a frame-rate line; the line read \""
                          << FrameRateText(TakeLook().picture) << "\"";
    const Image& title = withRate->picture;
    int wrong = 0;
    std::string firstWrong;
    for (int y = 0; y < screen::PICTURE_HEIGHT; ++y) {
        for (int x = 0; x < screen::PICTURE_WIDTH; ++x) {
            if (InFrameRateCells(x, y)) continue;
            if (screen::Near(title.At(x, y), ExpectedTitlePixel(x, y), COLOUR_TOLERANCE)) continue;
            if (wrong++ == 0) firstWrong = std::to_string(x) + "," + std::to_string(y);
        }
    }
    EXPECT_EQ(wrong, 0) << "pixels unlike the fill, lettering and prompt; first at " << firstWrong;
    EXPECT_GT(Sprites(title, 0, LOGO_TOP, 640, LOGO_TOP + LOGO_ROWS).pixels, 0)
        << "no lettering in the title's rows " << LOGO_TOP << " on";
    EXPECT_GT(Sprites(title, 0, PROMPT_TOP, 640, PROMPT_TOP + PROMPT_ROWS).pixels, 0)
        << "no prompt in the title's rows " << PROMPT_TOP << " on";
    Save(title, "title");

    // The first interval also holds the start; two later readings show the steady rate.
    for (int reading = 0; reading < 2; ++reading) {
        std::this_thread::sleep_for(milliseconds{1100});
        std::string line = FrameRateText(TakeLook().picture);
        auto rate = screen::ParseFrameRateLine(line);
        ASSERT_TRUE(rate) << "frame-rate line read as \"" << line << "\"";
        RecordProperty("frame_rate_" + std::to_string(reading), *rate);
        EXPECT_GE(*rate, MIN_FRAME_RATE) << line;
        EXPECT_LE(*rate, MAX_FRAME_RATE) << line;
    }
}

void Playthrough::StartGame()
{
    // A tap shorter than a frame may fall between two polls of the title; it is tried again.
    std::optional<Look> play;
    for (int tap = 0; tap < START_TAPS && !play; ++tap) {
        ASSERT_TRUE(session->TapKey("space", START_TAP));
        play = LookUntil(LooksLikePlay, START_TAP_WAIT);
    }
    ASSERT_TRUE(play) << "Space did not start a game";
    const Image& frame = play->picture;
    int notStrip = 0;
    for (int y = 0; y < screen::PICTURE_HEIGHT; ++y) {
        for (int x = 0; x < screen::PICTURE_WIDTH; ++x) {
            bool strip = x < FIELD_LEFT || x >= FIELD_RIGHT;
            if (!strip || InFrameRateCells(x, y) || InScoreCells(x, y)) continue;
            if (!screen::Near(frame.At(x, y), STRIP_COLOUR, COLOUR_TOLERANCE)) ++notStrip;
        }
    }
    EXPECT_EQ(notStrip, 0) << "strips at x 0-149 and 630-639 not all grey blue";
    EXPECT_EQ(ScoreText(frame), "SCORE 00000000");
    auto ship = Ship(frame);
    ASSERT_TRUE(ship) << "no ship in rows 448-479";
    auto [firstInk, lastInk] = ShipInkColumns();
    EXPECT_GE(ship->left, SHIP_START_X + firstInk);
    EXPECT_LE(ship->right, SHIP_START_X + lastInk + 1);
    EXPECT_GE(ship->top, SHIP_TOP);
    Save(frame, "play");
    lastPlay = frame;
}

void Playthrough::CheckEnemiesComeDown()
{
    auto before = LowestEnemy(lastPlay);
    ASSERT_TRUE(before) << "no enemy on the field at the start of the game";
    std::this_thread::sleep_for(milliseconds{700});
    Image later = TakeLook().picture;
    auto after = LowestEnemy(later);
    ASSERT_TRUE(after);
    EXPECT_GE(after->bottom - before->bottom, 20) << "the first enemy did not come down";
    lastPlay = later;
}

void Playthrough::MinimiseAndRestore()
{
    Look start = TakeLook();
    auto before = LowestEnemy(start.picture);
    ASSERT_TRUE(before);
    ASSERT_TRUE(session->Minimise(window));
    auto end = Clock::now() + UNMAP_DEADLINE;
    while (session->WindowViewable(window) && Clock::now() < end)
        std::this_thread::sleep_for(milliseconds{20});
    bool minimised = !session->WindowViewable(window);
    RecordProperty("minimised", minimised ? "yes" : "no: nobody acted on the request");
    std::this_thread::sleep_for(MINIMISED_TIME);
    if (minimised) {
        EXPECT_FALSE(LooksLikePlay(TakeLook().picture)) << "the picture stayed while minimised";
        ASSERT_TRUE(session->Restore(window));
    } else {
        // With no window manager nobody acts on the request: the window stays and plays on.
        EXPECT_FALSE(session->HasWindowManager()) << "the window manager did not minimise";
    }
    session->Focus(window);
    auto back = LookUntil(LooksLikePlay, SCENE_DEADLINE);
    ASSERT_TRUE(back) << "no play frame after restoring";
    auto after = LowestEnemy(back->picture);
    ASSERT_TRUE(after);
    int moved = after->bottom - before->bottom;
    double seconds = MillisecondsBetween(start.end, back->start) / 1000;
    int pausedMove = static_cast<int>(MINIMISED_TIME.count()) * SHIP_STEPS_PER_SECOND / 1000;
    if (minimised)
        EXPECT_LT(moved, pausedMove / 2) << "the game ran on while minimised";
    else
        EXPECT_GE(moved, seconds * SHIP_STEPS_PER_SECOND / 2)
            << "the game stopped though the window stayed, " << seconds << " s";
    std::this_thread::sleep_for(milliseconds{500});
    auto goingOn = LowestEnemy(TakeLook().picture);
    ASSERT_TRUE(goingOn);
    EXPECT_GE(goingOn->bottom - after->bottom, 10) << "the game did not go on after restoring";
}

void Playthrough::MoveBothWays()
{
    auto [firstInk, lastInk] = ShipInkColumns();
    auto start = Ship(TakeLook().picture);
    ASSERT_TRUE(start);
    ASSERT_TRUE(session->HoldKey("Right", milliseconds{500}));
    auto right = Ship(TakeLook().picture);
    ASSERT_TRUE(right);
    EXPECT_GE(right->left - start->left, 15) << "Right did not move the ship right";
    // Long enough to cross the whole field from the right edge: the ship stops at its left end.
    ASSERT_TRUE(session->HoldKey("Left", milliseconds{5000}));
    auto left = Ship(TakeLook().picture);
    ASSERT_TRUE(left);
    EXPECT_LT(left->left, right->left) << "Left did not move the ship left";
    EXPECT_GE(left->left, FIELD_LEFT + firstInk) << "the ship left the field";
    EXPECT_LE(left->left, FIELD_LEFT + lastInk);
}

void Playthrough::FireAboveTheShip()
{
    auto ship = Ship(TakeLook().picture);
    ASSERT_TRUE(ship);
    ASSERT_TRUE(session->KeyDown("space"));
    std::this_thread::sleep_for(milliseconds{80});
    Image flying = TakeLook().picture;
    ASSERT_TRUE(session->KeyUp("space"));
    // The ship stands at the field's left end; the shot starts 8 pixels right of its x.
    int shotLeft = FIELD_LEFT + SHOT_OFFSET;
    Box shot = Sprites(flying, FIELD_LEFT, 0, ENEMY_PATHS_LEFT, SHIP_TOP);
    ASSERT_GT(shot.pixels, 0) << "no shot above the ship";
    EXPECT_GE(shot.left, shotLeft);
    EXPECT_LE(shot.right, shotLeft + SHOT_SIZE);
    EXPECT_LE(shot.bottom, SHIP_TOP) << "the shot is not above the ship";
    Box higher = Sprites(TakeLook().picture, FIELD_LEFT, 0, ENEMY_PATHS_LEFT, SHIP_TOP);
    ASSERT_GT(higher.pixels, 0) << "the shot vanished";
    EXPECT_LT(higher.top, shot.top) << "the shot did not fly up";
}

// Steers the ship under the lowest enemy until one touches it and "Game Over" shows.
void Playthrough::GetHit()
{
    auto [firstInk, lastInk] = ShipInkColumns();
    auto end = Clock::now() + CHASE_DEADLINE;
    Look previous = TakeLook();
    while (Clock::now() < end) {
        Look look = TakeLook();
        if (ShowsGameOver(look.picture)) {
            firstGameOver = look;
            lastBeforeGameOver = previous;
            return;
        }
        previous = look;
        auto ship = Ship(look.picture);
        auto enemy = LowestEnemy(look.picture);
        if (!ship || !enemy) continue;
        int shipMiddle = ship->left - firstInk + SHIP_SIZE / 2;
        int distance = (enemy->left + enemy->right) / 2 - shipMiddle;
        if (std::abs(distance) < 4) continue;
        int steps = std::min(std::abs(distance), SHIP_STEPS_PER_SECOND);
        session->HoldKey(distance > 0 ? "Right" : "Left",
                         milliseconds{steps * 1000 / SHIP_STEPS_PER_SECOND});
    }
    FAIL() << "no enemy hit the ship within " << CHASE_DEADLINE.count() << " ms";
}

void Playthrough::CheckGameOver()
{
    const Image& over = firstGameOver.picture;
    EXPECT_GE(CountColour(over, gameOverColour, GAME_OVER_X, GAME_OVER_Y, GAME_OVER_X + 100,
                          GAME_OVER_Y + GAME_OVER_HEIGHT),
              GAME_OVER_MIN_PIXELS / 4)
        << "no text at the start of \"Game Over\" near (30, 180)";
    EXPECT_GE(CountColour(over, gameOverColour, FINAL_SCORE_X, FINAL_SCORE_Y, screen::PICTURE_WIDTH,
                          FINAL_SCORE_Y + FINAL_SCORE_HEIGHT),
              FINAL_SCORE_MIN_PIXELS)
        << "no final score at (100, 300)";
    std::string score = ScoreText(over);
    EXPECT_EQ(score.substr(0, 6), "SCORE ") << score;
    EXPECT_EQ(score.find_first_not_of("0123456789", 6), std::string::npos) << score;
    EXPECT_TRUE(score.ends_with("00")) << "scores go in hundreds: " << score;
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
            EXPECT_GE(most, GAME_OVER_WAIT_MS)
                << "the title came back too soon: after " << least << " to " << most << " ms";
            return;
        }
        if (ShowsGameOver(look.picture)) lastGameOver = look;
    }
    FAIL() << "the title did not come back";
}

void Playthrough::QuitWithEscape()
{
    session->Focus(window);
    auto pressed = Clock::now();
    ASSERT_TRUE(session->HoldKey("Escape", milliseconds{30}));
    auto code = program->WaitForExit(
        std::chrono::duration_cast<milliseconds>(QUIT_DEADLINE - (Clock::now() - pressed)));
    ASSERT_TRUE(code) << "still running " << QUIT_DEADLINE.count() << " ms after Escape";
    EXPECT_EQ(*code, 0);
    RecordProperty("quit_ms", std::to_string(MillisecondsBetween(pressed, Clock::now())));
}

TEST_F(Playthrough, TitleGameGameOverTitleAndQuit)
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
        {"minimise and restore", &Playthrough::MinimiseAndRestore},
        {"the ship moves both ways", &Playthrough::MoveBothWays},
        {"the shot flies above the ship", &Playthrough::FireAboveTheShip},
        {"an enemy hits the ship", &Playthrough::GetHit},
        {"game over and the score", &Playthrough::CheckGameOver},
        {"the title comes back", &Playthrough::CheckTitleReturns},
        {"Escape quits", &Playthrough::QuitWithEscape},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        (this->*step.run)();
        if (HasFatalFailure()) return;
    }
}

}  // namespace
