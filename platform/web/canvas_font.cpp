// The browser's font backend: every face the game names is the serif face shipped with the page,
// drawn by the canvas; code page 932 by the browser's own Shift_JIS decoder.
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "platform/fonts/backend.h"

extern "C" {
int torvak_decode_shift_jis(const char* bytes, int length, char32_t* characters);
int torvak_serif_metrics(int* metrics);
int torvak_draw_glyph(char32_t character, double emPixels, int italic, int box, int origin,
                      std::uint8_t* coverage);
}

namespace font_backend {
struct Face {
    double emPixels;
    bool italic;
    FaceFacts facts;
};
}  // namespace font_backend

namespace {
using font_backend::Face;

constexpr const char* SERIF_FAMILY = "TORVAK Serif";
// Coverage from this much on is ink, as the shared side reads it.
constexpr std::uint8_t INKED = 0x80;
constexpr int METRIC_COUNT = 3;

// By em size in 1/64 pixels and slant: the faces live until the program ends.
std::map<std::pair<long, bool>, Face> faces;

struct SerifMetrics {
    int unitsPerEm;
    int ascent;
    int descent;
};

bool ReadSerifMetrics(SerifMetrics& metrics)
{
    int values[METRIC_COUNT] = {};
    if (torvak_serif_metrics(values) == 0 || values[0] <= 0 || values[1] + values[2] <= 0) {
        return false;
    }
    metrics = {values[0], values[1], values[2]};
    return true;
}

// The smallest mask that holds every inked pixel of the box, the pen at (origin, origin).
font_backend::GlyphMask Cropped(const std::vector<std::uint8_t>& box, int side, int origin,
                                int advance)
{
    int left = side, top = side, right = 0, bottom = 0;
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            if (box[static_cast<std::size_t>(row) * side + column] >= INKED) {
                left = std::min(left, column);
                right = std::max(right, column + 1);
                top = std::min(top, row);
                bottom = std::max(bottom, row + 1);
            }
        }
    }
    font_backend::GlyphMask mask;
    mask.advance = advance;
    if (right <= left) {
        return mask;
    }
    mask.left = left - origin;
    mask.top = top - origin;
    mask.width = right - left;
    mask.height = bottom - top;
    for (int row = top; row < bottom; ++row) {
        const auto* line = box.data() + static_cast<std::size_t>(row) * side;
        mask.coverage.insert(mask.coverage.end(), line + left, line + right);
    }
    return mask;
}
}  // namespace

namespace font_backend {
std::optional<std::u32string> DecodeShiftJis(std::string_view bytes)
{
    // No Shift-JIS byte gives more than one character.
    std::u32string characters(bytes.size(), U'\0');
    const int count =
        torvak_decode_shift_jis(bytes.data(), static_cast<int>(bytes.size()), characters.data());
    if (count < 0) {
        return std::nullopt;
    }
    characters.resize(static_cast<std::size_t>(count));
    return characters;
}

// The page ships one face; whatever family is asked for, it serves.
Face* OpenFace(const FaceRequest& request)
{
    SerifMetrics metrics;
    if (!ReadSerifMetrics(metrics)) {
        return nullptr;
    }
    const double cellUnits = metrics.ascent + metrics.descent;
    const double emPixels = request.measure == Measure::Em
                                ? request.pixels
                                : request.pixels * metrics.unitsPerEm / cellUnits;
    const auto key = std::make_pair(std::lround(emPixels * 64), request.italic);
    auto [known, added] = faces.try_emplace(key);
    if (added) {
        const double scale = emPixels / metrics.unitsPerEm;
        known->second = {emPixels,
                         request.italic,
                         {SERIF_FAMILY, static_cast<int>(std::lround(cellUnits * scale)),
                          static_cast<int>(std::lround(metrics.ascent * scale))}};
    }
    return &known->second;
}

FaceFacts FactsOf(const Face& face)
{
    return face.facts;
}

GlyphMask DrawCharacter(Face& face, char32_t character)
{
    // Room for any glyph of the face, slanted or not, with the pen in the middle.
    const int side = static_cast<int>(std::ceil(face.emPixels)) * 2 + 2;
    const int origin = side / 2;
    std::vector<std::uint8_t> box(static_cast<std::size_t>(side) * side);
    const int advance =
        torvak_draw_glyph(character, face.emPixels, face.italic ? 1 : 0, side, origin, box.data());
    return Cropped(box, side, origin, advance);
}
}  // namespace font_backend
