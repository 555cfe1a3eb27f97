// What the real program's screens must show, as the real-window tests judge them from
// screenshots: the title and play recognisers, the text lines, the sprites found against the
// background, and the game-over message.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/support/program_runs.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/x_session.h"

namespace playscreen {

constexpr const char* WINDOW_TITLE = "TORVAK";
constexpr screen::Rgb TITLE_FILL{7, 4, 48};
constexpr screen::Rgb STRIP_COLOUR{121, 134, 150};
constexpr screen::Rgb GAME_OVER_COLOUR{0, 255, 255};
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
// The frame-rate line counts from a frame to the first one a second or more after it. The pacing
// lets a frame start up to a slot late and the next ones keep the grid, so a count that starts
// on a late frame and ends on a punctual one can read 62.
constexpr int MAX_FRAME_RATE_LINE = 62;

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
// The ship, the shot and the enemies all move by whole pixels once a frame.
constexpr int SHIP_STEPS_PER_SECOND = 60;
constexpr int SHOT_SIZE = 16;
// Sprites are found on a grid of this many pixels.
constexpr int GRID = 4;

constexpr int GAME_OVER_X = 30;
constexpr int GAME_OVER_Y = 180;
constexpr int GAME_OVER_HEIGHT = 128;
constexpr int FINAL_SCORE_X = 100;
constexpr int FINAL_SCORE_Y = 300;
constexpr int FINAL_SCORE_HEIGHT = 64;
constexpr int GAME_OVER_MIN_PIXELS = 300;
constexpr int FINAL_SCORE_MIN_PIXELS = 150;
constexpr int GAME_OVER_WAIT_MS = 5000;

struct Box {
    int left = 0;
    int top = 0;
    int right = 0;  // exclusive
    int bottom = 0;
    int pixels = 0;
};

// One look at the screen and when it was taken: the shown frame lies between start and end.
struct Look {
    screen::Image picture;
    runs::Clock::time_point start;
    runs::Clock::time_point end;
};

// The picture placed on the screen, empty when the grab failed.
Look TakeLook(xsession::Session& session, const screen::Placement& placement);

// What a look tells a watch: nothing new, the picture came nearer to what is wanted (the patience
// starts again), it is what is wanted, or that can no longer come.
enum class Seen { NOTHING_NEW, NEARER, WANTED, NEVER };

// Looks with `take` until `judge` calls a look WANTED (given) or NEVER (nothing), or until
// `patience` passes without one it calls NEARER: however slowly a loaded machine runs the game, a
// picture that keeps coming nearer is waited for. The one look-until loop of the real-window
// tests: the playthrough and pause steps, gamepad_test and screenshot_window_test wait through it.
template <typename Take, typename Judge>
std::optional<Look> Watch(Take take, Judge judge, runs::milliseconds patience)
{
    auto end = runs::Clock::now() + patience;
    do {
        Look look = take();
        if (look.picture.rgb.empty()) continue;
        switch (judge(look)) {
            case Seen::WANTED:
                return look;
            case Seen::NEVER:
                return std::nullopt;
            case Seen::NEARER:
                end = runs::Clock::now() + patience;
                break;
            case Seen::NOTHING_NEW:
                break;
        }
    } while (runs::Clock::now() < end);
    return std::nullopt;
}

// Looks with `take` until `wanted` holds, or gives nothing when the deadline passes first.
template <typename Take, typename Condition>
std::optional<Look> LookUntil(Take take, Condition wanted, runs::milliseconds deadline)
{
    return Watch(
        take,
        [&](const Look& look) { return wanted(look.picture) ? Seen::WANTED : Seen::NOTHING_NEW; },
        deadline);
}

double MillisecondsBetween(runs::Clock::time_point from, runs::Clock::time_point to);

// The display shows each colour of the art as the nearest entry of the background's palette.
screen::Rgb NearestColour(const screen::Bitmap& palette, screen::Rgb wanted);

bool LooksLikeTitle(const screen::Image& picture);
// Points of both strips that no text of a play frame covers.
bool LooksLikePlay(const screen::Image& picture);
// The title as it must look: the fill, with the two bands of the artwork keyed over it.
screen::Rgb ExpectedTitlePixel(const screen::Bitmap& titleSheet, int x, int y);

std::string FrameRateText(const screen::Image& picture, const screen::Bitmap& strings);
std::string ScoreText(const screen::Image& picture, const screen::Bitmap& strings);
// The Print Screen tests of every host: its line over the picture (platform/host/notice_line.h),
// `cells` cells of the font's row `fontRow` from where its text starts; and `text` in the font's
// capitals, as the line shows it.
std::string NoticeLineText(const screen::Image& picture, const screen::Bitmap& strings, int fontRow,
                           int cells);
std::string InCapitals(std::string text);
bool InFrameRateCells(int x, int y);
bool InScoreCells(int x, int y);
// The X11 and the page's Print Screen tests: pixels of two pictures further apart than
// COLOUR_TOLERANCE, outside the frame-rate line's cells (the line counts on between two looks).
int PixelsUnlike(const screen::Image& a, const screen::Image& b);

// The sprites of a region one box each: cells of the grid that hold pixels unlike the
// background, joined when they touch, as the parts of one sprite do.
std::vector<Box> SpriteBoxes(const screen::Image& picture, const screen::Bitmap& back, int left,
                             int top, int right, int bottom);
// Enemies above the ship's rows: sprites larger than the shot.
std::vector<Box> Enemies(const screen::Image& picture, const screen::Bitmap& back);
// The playthrough steps and gamepad_test: the lowest of them, which they count the game's frames
// by; nullopt for none.
std::optional<Box> LowestEnemy(const screen::Image& picture, const screen::Bitmap& back);
// Pixels of `colour` in the region that the background does not have there.
int CountColour(const screen::Image& picture, const screen::Bitmap& back, screen::Rgb colour,
                int left, int top, int right, int bottom);
// `gameOverColour` is GAME_OVER_COLOUR as the display shows it.
bool ShowsGameOver(const screen::Image& picture, const screen::Bitmap& back,
                   screen::Rgb gameOverColour);

}  // namespace playscreen
