// GDI text: fonts, the text colour and mode, and TextOutA painting each glyph's 1-bit strokes,
// drawn once by the platform (font_backend.h), in the nearest colour, clipped to the target.
#include "platform/standin/gdi_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/fonts/shift_jis.h"
#include "platform/gdi.h"
#include "platform/host/host.h"
#include "platform/standin/gdi_objects.h"

namespace {
using platform::FontFace;
using platform::Glyph;
using platform::GlyphRun;
using platform::TextTarget;

// Coverage from here up is ink: the text is drawn without anti-aliasing.
constexpr std::uint8_t INKED = 0x80;

// The game's GDI text, all of it: its two game-over lines, each at its cell height in Windows'
// Japanese serif (ＭＳ 明朝 in Shift-JIS), upright, with every character it can show.
constexpr const char* GAME_TEXT_FACE = "\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9";
struct GameText {
    LONG height;
    const char* characters;
};
constexpr GameText GAME_TEXTS[] = {{128, "Game Over"}, {64, "SCORE 0123456789"}};

bool IsInked(const font_backend::GlyphMask& mask, int column, int row)
{
    return mask.coverage[static_cast<std::size_t>(row) * mask.width + column] >= INKED;
}

void AddRuns(const font_backend::GlyphMask& mask, std::vector<GlyphRun>& runs)
{
    for (int row = 0; row < mask.height; ++row) {
        int column = 0;
        while (column < mask.width) {
            if (!IsInked(mask, column, row)) {
                ++column;
                continue;
            }
            int start = column;
            while (column < mask.width && IsInked(mask, column, row)) {
                ++column;
            }
            runs.push_back({mask.top + row, mask.left + start, column - start});
        }
    }
}

// A code that decodes to nothing is kept as an empty glyph, so it is skipped.
Glyph RenderGlyph(const FontFace& face, unsigned code)
{
    Glyph glyph;
    std::optional<char32_t> point = platform::DecodeCharacter(code);
    if (!point) {
        return glyph;
    }
    font_backend::GlyphMask mask = font_backend::DrawCharacter(*face.face, *point);
    glyph.advance = mask.advance;
    AddRuns(mask, glyph.runs);
    return glyph;
}

const Glyph& GlyphOf(FontFace& face, unsigned code)
{
    auto known = face.glyphs.find(code);
    if (known == face.glyphs.end()) {
        known = face.glyphs.emplace(code, RenderGlyph(face, code)).first;
    }
    return known->second;
}

FontFace* GameTextFace(const GameText& text)
{
    LOGFONTA description = {};
    description.lfHeight = text.height;
    description.lfWeight = FW_NORMAL;
    description.lfCharSet = SHIFTJIS_CHARSET;
    std::strncpy(description.lfFaceName, GAME_TEXT_FACE, sizeof description.lfFaceName - 1);
    return platform::FaceFor(description);
}

void PaintRun(const TextTarget& target, std::int64_t left, std::int64_t row, int length)
{
    if (row < 0 || row >= target.height) {
        return;
    }
    std::int64_t from = std::max<std::int64_t>(left, 0);
    std::int64_t to = std::min<std::int64_t>(left + length, target.width);
    if (from < to) {
        std::memset(target.pixels + row * target.pitch + from, target.colourIndex,
                    static_cast<size_t>(to - from));
    }
}
}  // namespace

namespace platform {
void DrawFaceText(FontFace& face, const TextTarget& target, int x, int y, const char* text,
                  int length)
{
    const auto* bytes = reinterpret_cast<const BYTE*>(text);
    const std::int64_t baseline = std::int64_t{y} + face.ascent;
    std::int64_t pen = x;
    int at = 0;
    unsigned code = 0;
    while (NextCharacter(bytes, length, at, code)) {
        const Glyph& glyph = GlyphOf(face, code);
        for (const GlyphRun& run : glyph.runs) {
            PaintRun(target, pen + run.left, baseline + run.row, run.length);
        }
        pen += glyph.advance;
    }
}

void PrepareGameText()
{
    for (const GameText& text : GAME_TEXTS) {
        FontFace* face = GameTextFace(text);
        if (face == nullptr) {
            continue;
        }
        const auto* bytes = reinterpret_cast<const BYTE*>(text.characters);
        const int length = static_cast<int>(std::strlen(text.characters));
        int at = 0;
        unsigned code = 0;
        while (NextCharacter(bytes, length, at, code)) {
            GlyphOf(*face, code);
        }
    }
}

FontFace* FaceToDraw(const Font* font)
{
    return font != nullptr && font->face != nullptr ? font->face : DefaultFace();
}
}  // namespace platform

HFONT CreateFontIndirectA(const LOGFONTA* description)
{
    if (description == nullptr ||
        host::MadeFailure(host::FailurePoint::CreateFontIndirectA, nullptr, nullptr)) {
        return nullptr;
    }
    auto* font = new Font;
    font->face = platform::FaceFor(*description);
    return font;
}

int SetBkMode(HDC context, int mode)
{
    if (context == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) {
        return 0;
    }
    int previous = context->backgroundMode;
    context->backgroundMode = mode;
    return previous;
}

COLORREF SetTextColor(HDC context, COLORREF colour)
{
    if (context == nullptr) {
        return CLR_INVALID;
    }
    COLORREF previous = context->textColour;
    context->textColour = colour;
    return previous;
}

BOOL TextOutA(HDC context, int x, int y, const char* text, int length)
{
    if (context == nullptr || length < 0 || (text == nullptr && length > 0)) {
        return FALSE;
    }
    // A surface context draws in the nearest display colour, a memory context in the nearest
    // colour of its bitmap's own table.
    platform::DrawingTarget target = platform::TargetOf(*context);
    FontFace* face = platform::FaceToDraw(context->font);
    if (target.pixels == nullptr || face == nullptr) {
        return FALSE;
    }
    platform::DrawFaceText(*face,
                           {target.pixels, target.width, target.height, target.pitch,
                            platform::NearestTargetIndex(target, context->textColour)},
                           x, y, text, length);
    return TRUE;
}
