// TITLE: the hiragana lettering rendered from a font and cleaned up, and the blocky yellow prompt.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "assets/art/art.h"

namespace {

constexpr int TITLE_WIDTH = 640;
constexpr int TITLE_HEIGHT = 480;

// The boxes that the lettering and the prompt span exactly, edges inclusive.
constexpr int LETTERING_LEFT = 23;
constexpr int LETTERING_RIGHT = 605;
constexpr int LETTERING_TOP = 9;
constexpr int LETTERING_BOTTOM = 86;
constexpr int PROMPT_LEFT = 138;
constexpr int PROMPT_RIGHT = 487;
constexpr int PROMPT_TOP = 103;
constexpr int PROMPT_BOTTOM = 127;

constexpr int LARGEST_PIXEL_SIZE = 96;
constexpr int SMALLEST_PIXEL_SIZE = 40;
constexpr int SUBPIXEL_STEPS = 64;        // 26.6 sizes: the fit is searched to 1/64 pixel
constexpr FT_Pos EMBOLDEN_STRENGTH = 96;  // 26.6 pixels: 1.5 pixels thicker strokes
constexpr int FULL_COVERAGE = 255;
constexpr int DROPPED_COVERAGE = 40;  // fainter edge pixels are left to the key colour
constexpr int LEAST_GAP = 2;          // blank columns between two characters at the least

// げーむたいとる
constexpr std::array<FT_ULong, 7> LETTERING{0x3052, 0x30FC, 0x3080, 0x305F, 0x3044, 0x3068, 0x308B};

constexpr const char* PROMPT = "PUSH SPACE KEY TO START";
constexpr int PROMPT_SCALE = 2;
constexpr int PROMPT_LETTER_ADVANCE = 16;

// One character's blend levels, cut to the pixels that are drawn.
struct Ink {
    int width;
    int rows;
    int top;  // rows above the baseline
    std::vector<int> levels;
};

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "torvak_art: %s\n", what);
    std::exit(1);
}

int CoverageLevel(int coverage)
{
    if (coverage < DROPPED_COVERAGE) return 0;
    int level = (coverage * TITLE_BLEND_LEVELS + FULL_COVERAGE / 2) / FULL_COVERAGE;
    return level < 1 ? 1 : level;
}

// Blend levels of a rendered glyph; a faint pixel with no solid neighbour is a stray speck, not
// an edge, and is dropped.
std::vector<int> Levels(const FT_Bitmap& bitmap)
{
    int width = static_cast<int>(bitmap.width), rows = static_cast<int>(bitmap.rows);
    auto level = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= width || y >= rows) return 0;
        return CoverageLevel(bitmap.buffer[y * bitmap.pitch + x]);
    };
    std::vector<int> levels(static_cast<size_t>(width) * rows, 0);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < width; ++x) {
            int strongest =
                std::max({level(x - 1, y), level(x + 1, y), level(x, y - 1), level(x, y + 1)});
            if (level(x, y) < TITLE_BLEND_LEVELS && strongest < TITLE_BLEND_LEVELS) continue;
            levels[y * width + x] = level(x, y);
        }
    }
    return levels;
}

Ink Trimmed(const std::vector<int>& levels, int width, int rows, int top)
{
    int left = width, right = -1, first = rows, last = -1;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < width; ++x) {
            if (levels[y * width + x] == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            first = std::min(first, y);
            last = std::max(last, y);
        }
    }
    if (right < 0) Fail("a lettering glyph draws nothing");
    Ink ink{right - left + 1, last - first + 1, top - first, {}};
    for (int y = first; y <= last; ++y)
        ink.levels.insert(ink.levels.end(), levels.begin() + y * width + left,
                          levels.begin() + y * width + right + 1);
    return ink;
}

Ink Render(FT_Face face, FT_ULong code)
{
    if (FT_Load_Char(face, code, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0)
        Fail("cannot load a lettering glyph");
    FT_Outline_Embolden(&face->glyph->outline, EMBOLDEN_STRENGTH);
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        Fail("cannot render a lettering glyph");
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    return Trimmed(Levels(bitmap), static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows),
                   face->glyph->bitmap_top);
}

struct Layout {
    std::vector<Ink> glyphs;
    int highest;  // largest top above the baseline
    int lowest;   // largest bottom below the baseline
};

// `size` in 1/64 pixel.
Layout RenderAt(FT_Face face, int size)
{
    if (FT_Set_Char_Size(face, 0, size, 72, 72) != 0) Fail("cannot size the font");
    Layout layout{{}, -1000, -1000};
    for (FT_ULong code : LETTERING) {
        layout.glyphs.push_back(Render(face, code));
        const Ink& glyph = layout.glyphs.back();
        layout.highest = std::max(layout.highest, glyph.top);
        layout.lowest = std::max(layout.lowest, glyph.rows - glyph.top);
    }
    return layout;
}

bool Fits(const Layout& layout)
{
    int width = 0;
    for (const Ink& glyph : layout.glyphs) width += glyph.width + LEAST_GAP;
    return layout.highest + layout.lowest <= LETTERING_BOTTOM - LETTERING_TOP + 1 &&
           width - LEAST_GAP <= LETTERING_RIGHT - LETTERING_LEFT + 1;
}

// The largest size that fits, first to the whole pixel, then to the 1/64.
Layout FitLettering(FT_Face face)
{
    int size = LARGEST_PIXEL_SIZE * SUBPIXEL_STEPS;
    while (size >= SMALLEST_PIXEL_SIZE * SUBPIXEL_STEPS && !Fits(RenderAt(face, size)))
        size -= SUBPIXEL_STEPS;
    if (size < SMALLEST_PIXEL_SIZE * SUBPIXEL_STEPS) Fail("lettering does not fit");
    for (int step = 1; step < SUBPIXEL_STEPS && Fits(RenderAt(face, size + 1)); ++step) ++size;
    Layout layout = RenderAt(face, size);
    if (layout.highest + layout.lowest != LETTERING_BOTTOM - LETTERING_TOP + 1)
        Fail("no size of the lettering fills its height");
    return layout;
}

// The first character starts at the box's left, the last ends at its right, and the centres of
// all seven stand evenly apart, as the characters of one word do.
void PutLettering(Sheet& sheet, const Layout& layout)
{
    const std::vector<Ink>& glyphs = layout.glyphs;
    double firstCentre = LETTERING_LEFT + glyphs.front().width / 2.0;
    double lastCentre = LETTERING_RIGHT + 1 - glyphs.back().width / 2.0;
    double spacing = (lastCentre - firstCentre) / static_cast<double>(glyphs.size() - 1);
    int baseline = LETTERING_TOP + layout.highest;
    int previousRight = LETTERING_LEFT - LEAST_GAP;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Ink& glyph = glyphs[i];
        int left = static_cast<int>(firstCentre + spacing * i - glyph.width / 2.0 + 0.5);
        if (left < previousRight + LEAST_GAP) Fail("lettering characters touch");
        previousRight = left + glyph.width;
        int top = baseline - glyph.top;
        for (int y = 0; y < glyph.rows; ++y) {
            for (int x = 0; x < glyph.width; ++x) {
                int level = glyph.levels[y * glyph.width + x];
                if (level > 0)
                    sheet.pixels[(top + y) * TITLE_WIDTH + left + x] = TitleGreyIndex(level);
            }
        }
    }
}

void DrawLettering(Sheet& sheet, const std::string& fontFile)
{
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0) Fail("cannot start FreeType");
    if (FT_New_Face(library, fontFile.c_str(), 0, &face) != 0) Fail("cannot open the font file");
    PutLettering(sheet, FitLettering(face));
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

// Columns of a letter's shape that hold stroke.
struct ShapeColumns {
    int left = 1000;
    int right = -1;
};

ShapeColumns ColumnsOf(const std::vector<std::string>& shape)
{
    ShapeColumns ink;
    for (const std::string& row : shape) {
        for (int column = 0; column < static_cast<int>(row.size()); ++column) {
            if (row[column] != '#') continue;
            ink = {std::min(ink.left, column), std::max(ink.right, column)};
        }
    }
    return ink;
}

// How many pixels high each row of the letters' shapes is drawn: twice its height, and the rows
// that the box has to spare go to the shape rows with the least stroke, where strokes stand
// upright, so that no horizontal bar grows thicker than the others.
std::vector<int> PromptRowHeights(const std::string& text)
{
    std::vector<int> stroke;
    for (char c : text) {
        if (c == ' ') continue;
        const std::vector<std::string>& shape = GlyphShape(c);
        for (size_t row = 0; row < shape.size(); ++row) {
            if (shape[row].find('#') == std::string::npos) continue;
            if (stroke.size() <= row) stroke.resize(row + 1, 0);
            stroke[row] += static_cast<int>(std::count(shape[row].begin(), shape[row].end(), '#'));
        }
    }
    if (stroke.empty() || stroke.front() == 0)
        Fail("the prompt's letters must start on their top row");
    std::vector<int> heights(stroke.size(), PROMPT_SCALE);
    int spare = PROMPT_BOTTOM - PROMPT_TOP + 1 - PROMPT_SCALE * static_cast<int>(stroke.size());
    if (spare < 0 || spare > static_cast<int>(stroke.size()))
        Fail("the prompt does not fit its height");
    std::vector<size_t> leastStrokeFirst(stroke.size());
    std::iota(leastStrokeFirst.begin(), leastStrokeFirst.end(), 0);
    std::stable_sort(leastStrokeFirst.begin(), leastStrokeFirst.end(),
                     [&](size_t a, size_t b) { return stroke[a] < stroke[b]; });
    for (int i = 0; i < spare; ++i) ++heights[leastStrokeFirst[i]];
    return heights;
}

// The prompt reuses the font's shapes at double width, so the two read as one family; the
// spaces take up what the letters leave of the box's width.
void DrawPrompt(Sheet& sheet)
{
    std::string text = PROMPT;
    int spaces = static_cast<int>(std::count(text.begin(), text.end(), ' '));
    int letters = static_cast<int>(text.size()) - spaces;
    ShapeColumns first = ColumnsOf(GlyphShape(text.front()));
    ShapeColumns last = ColumnsOf(GlyphShape(text.back()));
    int lettersWidth =
        (letters - 1) * PROMPT_LETTER_ADVANCE + (last.right + 1 - first.left) * PROMPT_SCALE;
    int spaceWidth = PROMPT_RIGHT - PROMPT_LEFT + 1 - lettersWidth;
    if (spaceWidth < spaces) Fail("the prompt does not fit its width");
    std::vector<int> heights = PromptRowHeights(text);

    int x = PROMPT_LEFT - first.left * PROMPT_SCALE;
    int spacesDone = 0;
    for (char c : text) {
        if (c == ' ') {
            ++spacesDone;
            x += spaceWidth * spacesDone / spaces - spaceWidth * (spacesDone - 1) / spaces;
            continue;
        }
        const std::vector<std::string>& shape = GlyphShape(c);
        int y = PROMPT_TOP;
        for (size_t row = 0; row < heights.size(); ++row) {
            for (int column = 0; row < shape.size() && column < static_cast<int>(shape[row].size());
                 ++column) {
                if (shape[row][column] != '#') continue;
                for (int py = y; py < y + heights[row]; ++py) {
                    for (int dx = 0; dx < PROMPT_SCALE; ++dx)
                        sheet.pixels[py * TITLE_WIDTH + x + column * PROMPT_SCALE + dx] =
                            PromptIndex();
                }
            }
            y += heights[row];
        }
        x += PROMPT_LETTER_ADVANCE;
    }
}

}  // namespace

Sheet DrawTitleSheet(const std::string& fontFile)
{
    Sheet sheet{TITLE_WIDTH, TITLE_HEIGHT,
                std::vector<uint8_t>(TITLE_WIDTH * TITLE_HEIGHT, DISPLAY_KEY_INDEX),
                &DisplayTable()};
    DrawLettering(sheet, fontFile);
    DrawPrompt(sheet);
    return sheet;
}
