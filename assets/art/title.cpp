// TITLE: the hiragana lettering rendered from a font and cleaned up, and the blocky yellow prompt.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdio>
#include <cstdlib>

#include "assets/art/art.h"

namespace {

constexpr int TITLE_WIDTH = 640;
constexpr int TITLE_HEIGHT = 480;

constexpr int LETTERING_LEFT = 23;
constexpr int LETTERING_RIGHT = 605;  // inclusive
constexpr int LETTERING_TOP = 9;
constexpr int LETTERING_BOTTOM = 86;  // inclusive
constexpr int LETTERING_MARGIN = 1;   // kept free inside the box on every side
constexpr int LARGEST_PIXEL_SIZE = 96;
constexpr int SMALLEST_PIXEL_SIZE = 40;
constexpr FT_Pos EMBOLDEN_STRENGTH = 96;  // 26.6 pixels: 1.5 pixels thicker strokes
constexpr int FULL_COVERAGE = 255;
constexpr int DROPPED_COVERAGE = 40;  // fainter edge pixels are left to the key colour

// げーむたいとる
constexpr std::array<FT_ULong, 7> LETTERING{0x3052, 0x30FC, 0x3080, 0x305F, 0x3044, 0x3068, 0x308B};

constexpr const char* PROMPT = "PUSH SPACE KEY TO START";
constexpr int PROMPT_LEFT = 138;
constexpr int PROMPT_RIGHT = 487;  // inclusive
constexpr int PROMPT_TOP = 103;
constexpr int PROMPT_SCALE = 2;
constexpr int PROMPT_LETTER_ADVANCE = 16;
constexpr int PROMPT_SPACE_ADVANCE = 8;
constexpr int PROMPT_GAP = 2;  // blank columns after the last letter's advance

struct RenderedGlyph {
    int width;
    int rows;
    int top;  // rows above the baseline
    int left;
    std::vector<uint8_t> coverage;
};

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "torvak_art: %s\n", what);
    std::exit(1);
}

RenderedGlyph Render(FT_Face face, FT_ULong code)
{
    if (FT_Load_Char(face, code, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0)
        Fail("cannot load a lettering glyph");
    FT_Outline_Embolden(&face->glyph->outline, EMBOLDEN_STRENGTH);
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        Fail("cannot render a lettering glyph");
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    RenderedGlyph glyph{static_cast<int>(bitmap.width),
                        static_cast<int>(bitmap.rows),
                        face->glyph->bitmap_top,
                        face->glyph->bitmap_left,
                        {}};
    glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.rows);
    for (int y = 0; y < glyph.rows; ++y) {
        for (int x = 0; x < glyph.width; ++x)
            glyph.coverage[y * glyph.width + x] = bitmap.buffer[y * bitmap.pitch + x];
    }
    return glyph;
}

struct Layout {
    std::vector<RenderedGlyph> glyphs;
    int highest;  // largest top above the baseline
    int lowest;   // largest bottom below the baseline
};

Layout RenderAt(FT_Face face, int pixelSize)
{
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0)
        Fail("cannot size the font");
    Layout layout{{}, -1000, -1000};
    for (FT_ULong code : LETTERING) {
        layout.glyphs.push_back(Render(face, code));
        const RenderedGlyph& glyph = layout.glyphs.back();
        if (glyph.top > layout.highest) layout.highest = glyph.top;
        if (glyph.rows - glyph.top > layout.lowest) layout.lowest = glyph.rows - glyph.top;
    }
    return layout;
}

int SlotWidth()
{
    return (LETTERING_RIGHT - LETTERING_LEFT + 1) / static_cast<int>(LETTERING.size());
}

// The largest size whose seven characters each fit their slot and together fit the height.
Layout FitLettering(FT_Face face)
{
    int height = LETTERING_BOTTOM - LETTERING_TOP + 1 - 2 * LETTERING_MARGIN;
    for (int size = LARGEST_PIXEL_SIZE; size >= SMALLEST_PIXEL_SIZE; --size) {
        Layout layout = RenderAt(face, size);
        bool fits = layout.highest + layout.lowest <= height;
        for (const RenderedGlyph& glyph : layout.glyphs)
            fits = fits && glyph.width <= SlotWidth() - 2 * LETTERING_MARGIN;
        if (fits) return layout;
    }
    Fail("lettering does not fit");
}

int CoverageLevel(int coverage)
{
    if (coverage < DROPPED_COVERAGE) return 0;
    int level = (coverage * TITLE_BLEND_LEVELS + FULL_COVERAGE / 2) / FULL_COVERAGE;
    return level < 1 ? 1 : level;
}

void PutLettering(Sheet& sheet, const Layout& layout)
{
    int height = layout.highest + layout.lowest;
    int baseline =
        LETTERING_TOP + (LETTERING_BOTTOM - LETTERING_TOP + 1 - height) / 2 + layout.highest;
    std::vector<int> levels(TITLE_WIDTH * TITLE_HEIGHT, 0);
    for (size_t i = 0; i < layout.glyphs.size(); ++i) {
        const RenderedGlyph& glyph = layout.glyphs[i];
        int slotCentre = LETTERING_LEFT + static_cast<int>(2 * i + 1) * SlotWidth() / 2;
        int left = slotCentre - glyph.width / 2;
        int top = baseline - glyph.top;
        for (int y = 0; y < glyph.rows; ++y) {
            for (int x = 0; x < glyph.width; ++x)
                levels[(top + y) * TITLE_WIDTH + left + x] =
                    CoverageLevel(glyph.coverage[y * glyph.width + x]);
        }
    }
    // A faint pixel with no solid neighbour is a stray speck, not an edge.
    for (int y = LETTERING_TOP; y <= LETTERING_BOTTOM; ++y) {
        for (int x = LETTERING_LEFT; x <= LETTERING_RIGHT; ++x) {
            int level = levels[y * TITLE_WIDTH + x];
            if (level == 0) continue;
            int strongest = 0;
            for (int offset : {-1, 1, -TITLE_WIDTH, TITLE_WIDTH}) {
                int neighbour = levels[y * TITLE_WIDTH + x + offset];
                if (neighbour > strongest) strongest = neighbour;
            }
            if (level < TITLE_BLEND_LEVELS && strongest < TITLE_BLEND_LEVELS) continue;
            sheet.pixels[y * TITLE_WIDTH + x] = TitleGreyIndex(level);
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

int PromptWidth()
{
    int width = 0;
    for (const char* c = PROMPT; *c != '\0'; ++c)
        width += *c == ' ' ? PROMPT_SPACE_ADVANCE : PROMPT_LETTER_ADVANCE;
    return width - PROMPT_GAP;
}

// The prompt reuses the font's shapes at double size, so the two read as one family.
void DrawPrompt(Sheet& sheet)
{
    int x = PROMPT_LEFT + (PROMPT_RIGHT - PROMPT_LEFT + 1 - PromptWidth()) / 2;
    for (const char* c = PROMPT; *c != '\0'; ++c) {
        if (*c == ' ') {
            x += PROMPT_SPACE_ADVANCE;
            continue;
        }
        const std::vector<std::string>& shape = GlyphShape(*c);
        for (size_t row = 0; row < shape.size(); ++row) {
            for (size_t column = 0; column < shape[row].size(); ++column) {
                if (shape[row][column] != '#') continue;
                for (int dy = 0; dy < PROMPT_SCALE; ++dy) {
                    for (int dx = 0; dx < PROMPT_SCALE; ++dx) {
                        int px = x + static_cast<int>(column) * PROMPT_SCALE + dx;
                        int py = PROMPT_TOP + static_cast<int>(row) * PROMPT_SCALE + dy;
                        sheet.pixels[py * TITLE_WIDTH + px] = PromptIndex();
                    }
                }
            }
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
