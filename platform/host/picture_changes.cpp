// Which rows of the picture changed since the frame last drawn, and the copy of it (and of where
// its rows came from) that tells.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/host/picture.h"
#include "platform/host/picture_parts.h"
#include "platform/host/picture_rows.h"

namespace platform {
namespace {
// Pictures are as wide as a whole number of these.
constexpr int COMPARED_BYTES = sizeof(std::uint64_t);

std::uint64_t Word(const BYTE* bytes)
{
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof(word));
    return word;
}

// Columns [left, right) of the row that differ, in whole compared words; left == right when
// the row is unchanged.
struct Span {
    int left;
    int right;
};

Span ChangedSpan(const BYTE* now, const BYTE* before, int width)
{
    // Most rows are unchanged, and the library's compare takes a row far faster than words do.
    if (std::memcmp(now, before, width) == 0) {
        return {0, 0};
    }
    int left = 0;
    while (left < width && Word(now + left) == Word(before + left)) {
        left += COMPARED_BYTES;
    }
    if (left == width) {
        return {0, 0};
    }
    int right = width;
    while (Word(now + right - COMPARED_BYTES) == Word(before + right - COMPARED_BYTES)) {
        right -= COMPARED_BYTES;
    }
    return {left, right};
}

constexpr host::RowSource UNKNOWN_SOURCE = {};

host::RowSource SourceOf(const Picture& picture, int y)
{
    return picture.rowSources != nullptr ? picture.rowSources[y] : UNKNOWN_SOURCE;
}

// Whether the row's source says it holds what was drawn there, with no compare.
bool KnownUnchanged(const PictureView& view, host::RowSource source, int y)
{
    return source.version != UNKNOWN_SOURCE.version && source == view.drawnSources[y];
}
}  // namespace

// Runs of changed rows, each with the union of its rows' changed columns; the copy of the
// drawn picture takes the changes on the way.
std::vector<Band> FindChangedBands(PictureView& view, const Picture& picture)
{
    std::vector<Band> bands;
    bool open = false;
    for (int y = 0; y < view.pictureHeight; ++y) {
        const host::RowSource source = SourceOf(picture, y);
        if (KnownUnchanged(view, source, y)) {
            open = false;
            continue;
        }
        view.drawnSources[y] = source;
        BYTE* before = view.drawn.data() + static_cast<std::ptrdiff_t>(y) * view.pictureWidth;
        const BYTE* now = RowAt(picture.pixels, picture.pitch, y);
        const Span span = ChangedSpan(now, before, view.pictureWidth);
        if (span.left == span.right) {
            open = false;
            continue;
        }
        std::memcpy(before + span.left, now + span.left, span.right - span.left);
        if (open) {
            Band& band = bands.back();
            band.bottom = y + 1;
            band.left = std::min(band.left, span.left);
            band.right = std::max(band.right, span.right);
        } else {
            bands.push_back({y, y + 1, span.left, span.right});
            open = true;
        }
    }
    return bands;
}

void RememberWholePicture(PictureView& view, const Picture& picture, const PALETTEENTRY* palette)
{
    for (int y = 0; y < view.pictureHeight; ++y) {
        std::memcpy(view.drawn.data() + static_cast<std::ptrdiff_t>(y) * view.pictureWidth,
                    RowAt(picture.pixels, picture.pitch, y), view.pictureWidth);
        view.drawnSources[y] = SourceOf(picture, y);
    }
    std::copy_n(palette, PALETTE_ENTRIES, view.drawnPalette.begin());
    view.drawnValid = true;
}

bool SamePalette(const PictureView& view, const PALETTEENTRY* palette)
{
    return std::memcmp(view.drawnPalette.data(), palette, sizeof(view.drawnPalette)) == 0;
}
}  // namespace platform
