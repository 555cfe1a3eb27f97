/*
 * Takes a timed screenshot and judges the picture cut from it: which screen shows, what its text
 * cells read, and where sprites stand. Sprites are whatever differs from the background art, so
 * SpriteBoxes feeds Enemies, which feeds LowestEnemy, while CountColour and LooksLikePlay together
 * decide ShowsGameOver. The functions share no state; pictures and art come in as arguments. None
 * of the judges tests for an empty picture; Watch drops such looks before its judge is called.
 */
#include "tests/support/play_screen.h"

#include <algorithm>
#include <chrono>

#include "platform/host/notice_line.h"

namespace playscreen {

using screen::Bitmap;
using screen::Image;
using screen::Rgb;

Look TakeLook(xsession::Session& session, const screen::Placement& placement)
{
    // The clock is read right around the grab, so cutting out the picture does not widen the
    // interval. After a failed grab the picture stays empty but both times are set.
    Look look;
    look.start = runs::Clock::now();
    auto shot = session.Grab();
    look.end = runs::Clock::now();
    if (shot) look.picture = screen::ExtractPicture(*shot, placement);
    return look;
}

// Keeps fractions of a millisecond, and is negative when `to` comes before `from`.
double MillisecondsBetween(runs::Clock::time_point from, runs::Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Nearest by squared distance over the three channels; the first of equally near entries wins. The
// palette must have at least one colour, since the result of the search is dereferenced.
Rgb NearestColour(const Bitmap& palette, Rgb wanted)
{
    auto distance = [&](Rgb c) {
        int r = c.red - wanted.red, g = c.green - wanted.green, b = c.blue - wanted.blue;
        return r * r + g * g + b * b;
    };
    return *std::min_element(palette.colours.begin(), palette.colours.end(),
                             [&](Rgb a, Rgb b) { return distance(a) < distance(b); });
}

bool LooksLikeTitle(const Image& picture)
{
    // These rows miss the logo (100-199), the prompt (350-384) and the frame-rate cells (0-15), so
    // plain fill is due at each point.
    for (int y : {20, 250, 300, 420, 470})
        for (int x : {5, 320, 635})
            if (!screen::Near(picture.At(x, y), TITLE_FILL, COLOUR_TOLERANCE)) return false;
    return true;
}

bool LooksLikePlay(const Image& picture)
{
    // Columns 5 and 140 lie in the left strip, 632 and 639 in the right one. Row 250 is tried only
    // at column 5, left of the "Game Over" text, because ShowsGameOver needs this to hold under
    // that message too.
    const int points[][2] = {{5, 100}, {140, 100}, {632, 100}, {639, 100}, {5, 250},
                             {5, 470}, {140, 470}, {632, 470}, {639, 470}};
    for (const auto& point : points)
        if (!screen::Near(picture.At(point[0], point[1]), STRIP_COLOUR, COLOUR_TOLERANCE))
            return false;
    return true;
}

Rgb ExpectedTitlePixel(const Bitmap& titleSheet, int x, int y)
{
    // The sheet holds the logo in rows 0-99 and the prompt from row 100: screen row 360 reads
    // sheet row 360 - 350 + 100 = 110. Rows outside both bands keep -1 and are fill.
    int sheetY = -1;
    if (y >= LOGO_TOP && y < LOGO_TOP + LOGO_ROWS) sheetY = y - LOGO_TOP;
    if (y >= PROMPT_TOP && y < PROMPT_TOP + PROMPT_ROWS) sheetY = y - PROMPT_TOP + PROMPT_SHEET_TOP;
    if (sheetY < 0) return TITLE_FILL;
    Rgb art = titleSheet.At(x, sheetY);
    return art == screen::KEY_COLOUR ? TITLE_FILL : art;
}

std::string FrameRateText(const Image& picture, const Bitmap& strings)
{
    return screen::DecodeBitmapText(picture, strings, 0, 0, 0, FRAME_RATE_CELLS);
}

std::string ScoreText(const Image& picture, const Bitmap& strings)
{
    // The 14 cells are "SCORE " and eight digits.
    return screen::DecodeBitmapText(picture, strings, SCORE_X, SCORE_Y, SCORE_FONT_ROW,
                                    SCORE_CELLS);
}

std::string NoticeLineText(const Image& picture, const Bitmap& strings, int fontRow, int cells)
{
    constexpr int TEXT_LEFT = notice_line::LEFT + notice_line::PADDING_X;
    // Measured up from the picture's bottom edge to the top of the band, then down by the padding
    // to the text.
    constexpr int TEXT_TOP = screen::PICTURE_HEIGHT - notice_line::BOTTOM_GAP -
                             notice_line::BAND_HEIGHT + notice_line::PADDING_Y;
    return screen::DecodeBitmapText(picture, strings, TEXT_LEFT, TEXT_TOP, fontRow, cells);
}

std::string InCapitals(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool InFrameRateCells(int x, int y)
{
    return x < FRAME_RATE_CELLS * FONT_CELL_WIDTH && y < FONT_CELL_HEIGHT;
}

bool InScoreCells(int x, int y)
{
    return x >= SCORE_X && x < SCORE_X + SCORE_CELLS * FONT_CELL_WIDTH && y >= SCORE_Y &&
           y < SCORE_Y + FONT_CELL_HEIGHT;
}

int PixelsUnlike(const Image& a, const Image& b)
{
    int unlike = 0;
    for (int y = 0; y < screen::PICTURE_HEIGHT; ++y)
        for (int x = 0; x < screen::PICTURE_WIDTH; ++x)
            if (!InFrameRateCells(x, y) && !screen::Near(a.At(x, y), b.At(x, y), COLOUR_TOLERANCE))
                ++unlike;
    return unlike;
}

std::vector<Box> SpriteBoxes(const Image& picture, const Bitmap& back, int left, int top, int right,
                             int bottom)
{
    // Rounded up, so a region 10 pixels wide gets 3 columns and its last 2 pixels are still
    // searched.
    int columns = (right - left + GRID - 1) / GRID, rows = (bottom - top + GRID - 1) / GRID;
    // 0 is background, 1 a cell with a differing pixel, 2 one already taken into a box.
    std::vector<char> marked(columns * rows, 0);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (!screen::Near(picture.At(x, y), back.At(x, y), COLOUR_TOLERANCE))
                marked[(y - top) / GRID * columns + (x - left) / GRID] = 1;
    std::vector<Box> boxes;
    for (int start = 0; start < columns * rows; ++start) {
        if (marked[start] != 1) continue;
        // Starts inside out, so the first cell sets all four edges.
        Box box{right, bottom, left, top, 0};
        std::vector<int> open{start};
        // Marked when queued, not when taken out, so no cell is queued or counted twice.
        marked[start] = 2;
        while (!open.empty()) {
            int cell = open.back();
            open.pop_back();
            int cx = cell % columns, cy = cell / columns;
            // The right and bottom edges are cut to the region, as the last cells may reach past
            // it. Here `pixels` counts grid cells.
            box = {std::min(box.left, left + cx * GRID), std::min(box.top, top + cy * GRID),
                   std::max(box.right, std::min(right, left + (cx + 1) * GRID)),
                   std::max(box.bottom, std::min(bottom, top + (cy + 1) * GRID)), box.pixels + 1};
            // Diagonal neighbours join too. The clamping keeps column 0 from running into the end
            // of the row before.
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

std::vector<Box> Enemies(const Image& picture, const Bitmap& back)
{
    auto boxes = SpriteBoxes(picture, back, FIELD_LEFT, 0, FIELD_RIGHT, SHIP_TOP);
    // A 16-pixel shot lying off the grid touches five cells, 20 pixels, so boxes up to that size
    // are dropped.
    std::erase_if(boxes, [](const Box& box) {
        return std::max(box.right - box.left, box.bottom - box.top) <= SHOT_SIZE + GRID;
    });
    return boxes;
}

std::optional<Box> LowestEnemy(const Image& picture, const Bitmap& back)
{
    const std::vector<Box> enemies = Enemies(picture, back);
    if (enemies.empty()) return std::nullopt;
    // Compared by top edge, since the bottom of a box is cut off at SHIP_TOP.
    return *std::max_element(enemies.begin(), enemies.end(),
                             [](const Box& a, const Box& b) { return a.top < b.top; });
}

int CountColour(const Image& picture, const Bitmap& back, Rgb colour, int left, int top, int right,
                int bottom)
{
    // Only `right` and `bottom` are limited to the picture; `left` and `top` must not be negative.
    int count = 0;
    for (int y = top; y < std::min(bottom, screen::PICTURE_HEIGHT); ++y)
        for (int x = left; x < std::min(right, screen::PICTURE_WIDTH); ++x)
            if (screen::Near(picture.At(x, y), colour, COLOUR_TOLERANCE) &&
                !(picture.At(x, y) == back.At(x, y)))
                ++count;
    return count;
}

bool ShowsGameOver(const Image& picture, const Bitmap& back, Rgb gameOverColour)
{
    // The strips are checked first, which rules out the title before the colour is counted.
    return LooksLikePlay(picture) &&
           CountColour(picture, back, gameOverColour, GAME_OVER_X, GAME_OVER_Y,
                       screen::PICTURE_WIDTH,
                       GAME_OVER_Y + GAME_OVER_HEIGHT) >= GAME_OVER_MIN_PIXELS;
}

}  // namespace playscreen
