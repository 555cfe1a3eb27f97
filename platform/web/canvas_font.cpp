// Fonts and text in the browser: every face the game names is the serif face shipped with the
// page, its glyphs drawn by the canvas and kept as runs of whole pixels.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi_objects.h"
#include "platform/host.h"

extern "C" {
int torvak_serif_metrics(int* metrics);
int torvak_draw_glyph(unsigned code, double emPixels, int box, int origin, BYTE* coverage);
}

namespace platform {
// One horizontal stretch of a glyph's strokes, relative to the pen on the baseline.
struct GlyphRun {
    int row;
    int left;
    int length;
};

struct Glyph {
    std::vector<GlyphRun> runs;
    int advance = 0;
};

struct FontFace {
    double emPixels = 0;
    int ascent = 0;
    std::unordered_map<unsigned, Glyph> glyphs;  // by Shift-JIS code
};
}  // namespace platform

namespace {
using platform::FontFace;
using platform::Glyph;
using platform::GlyphRun;

// A height of 0 asks for the default size; this is ours.
constexpr LONG DEFAULT_CELL_HEIGHT = 16;
// Beyond this a glyph's bitmap would be larger than any screen.
constexpr LONG MAX_CELL_HEIGHT = 4096;
// Coverage from this much on is ink, as a one-bit rendering would have it.
constexpr BYTE INKED = 0x80;

struct SerifMetrics {
    int unitsPerEm;
    int ascent;
    int descent;
};

std::map<LONG, std::unique_ptr<FontFace>> facesByHeight;

bool ReadSerifMetrics(SerifMetrics& metrics)
{
    int values[3] = {};
    if (torvak_serif_metrics(values) == 0 || values[0] <= 0 || values[1] + values[2] <= 0) {
        return false;
    }
    metrics = {values[0], values[1], values[2]};
    return true;
}

// A positive height is the cell's (ascent plus descent, as Windows measures it), a negative one
// the em's; 0 asks for the default cell.
FontFace* FaceFor(LONG height)
{
    const LONG asked = std::clamp<LONG>(height == 0 ? DEFAULT_CELL_HEIGHT : height,
                                        -MAX_CELL_HEIGHT, MAX_CELL_HEIGHT);
    auto known = facesByHeight.find(asked);
    if (known != facesByHeight.end()) {
        return known->second.get();
    }
    SerifMetrics metrics;
    if (!ReadSerifMetrics(metrics)) {
        return nullptr;
    }
    auto face = std::make_unique<FontFace>();
    const double cellUnits = metrics.ascent + metrics.descent;
    face->emPixels = asked < 0 ? -asked : asked * metrics.unitsPerEm / cellUnits;
    face->ascent =
        static_cast<int>(std::lround(metrics.ascent * face->emPixels / metrics.unitsPerEm));
    return facesByHeight.emplace(asked, std::move(face)).first->second.get();
}

Glyph RenderGlyph(const FontFace& face, unsigned code)
{
    // Room for any glyph of the face, with the pen in the middle.
    const int box = static_cast<int>(std::ceil(face.emPixels)) * 2 + 2;
    const int origin = box / 2;
    std::vector<BYTE> coverage(static_cast<std::size_t>(box) * box);
    Glyph glyph;
    glyph.advance = torvak_draw_glyph(code, face.emPixels, box, origin, coverage.data());
    for (int row = 0; row < box; ++row) {
        const BYTE* line = coverage.data() + static_cast<std::ptrdiff_t>(row) * box;
        int column = 0;
        while (column < box) {
            if (line[column] < INKED) {
                ++column;
                continue;
            }
            const int start = column;
            while (column < box && line[column] >= INKED) {
                ++column;
            }
            glyph.runs.push_back({row - origin, start - origin, column - start});
        }
    }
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

bool IsLeadByte(BYTE byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}
bool IsTrailByte(BYTE byte)
{
    return byte >= 0x40 && byte <= 0xFC && byte != 0x7F;
}
bool IsSingleByte(BYTE byte)
{
    return byte <= 0x7F || (byte >= 0xA1 && byte <= 0xDF);
}

// The next Shift-JIS character code from `at` on (one byte, or lead byte << 8 | trail byte);
// bytes that start no character are stepped over. False at the end of the text.
bool NextCharacter(const BYTE* bytes, int length, int& at, unsigned& code)
{
    while (at < length) {
        BYTE byte = bytes[at];
        if (IsLeadByte(byte) && at + 1 < length && IsTrailByte(bytes[at + 1])) {
            code = (unsigned{byte} << 8) | bytes[at + 1];
            at += 2;
            return true;
        }
        ++at;
        if (IsSingleByte(byte)) {
            code = byte;
            return true;
        }
    }
    return false;
}

void PaintRun(const platform::DrawingTarget& target, BYTE colourIndex, std::int64_t left,
              std::int64_t row, int length)
{
    if (row < 0 || row >= target.height) {
        return;
    }
    std::int64_t from = std::max<std::int64_t>(left, 0);
    std::int64_t to = std::min<std::int64_t>(left + length, target.width);
    if (from < to) {
        std::memset(target.pixels + row * target.pitch + from, colourIndex,
                    static_cast<size_t>(to - from));
    }
}
}  // namespace

HFONT CreateFontIndirectA(const LOGFONTA* description)
{
    if (description == nullptr ||
        host::MadeFailure(host::FailurePoint::CreateFontIndirectA, nullptr, nullptr)) {
        return nullptr;
    }
    auto* font = new Font;
    font->face = FaceFor(description->lfHeight);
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
    platform::DrawingTarget target = platform::TargetOf(*context);
    FontFace* face = context->font != nullptr && context->font->face != nullptr
                         ? context->font->face
                         : FaceFor(DEFAULT_CELL_HEIGHT);
    if (target.pixels == nullptr || face == nullptr) {
        return FALSE;
    }
    // A surface context draws in the nearest display colour, a memory context in the nearest
    // colour of its bitmap's own table.
    const BYTE colourIndex = platform::NearestTargetIndex(target, context->textColour);
    const auto* bytes = reinterpret_cast<const BYTE*>(text);
    const std::int64_t baseline = std::int64_t{y} + face->ascent;
    std::int64_t pen = x;
    int at = 0;
    unsigned code = 0;
    while (NextCharacter(bytes, length, at, code)) {
        const Glyph& glyph = GlyphOf(*face, code);
        for (const GlyphRun& run : glyph.runs) {
            PaintRun(target, colourIndex, pen + run.left, baseline + run.row, run.length);
        }
        pen += glyph.advance;
    }
    return TRUE;
}
