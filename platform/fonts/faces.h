// The face behind each font: what a LOGFONTA asks of the platform's faces (font_backend.h), and
// the faces and glyphs kept for the run.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "platform/fonts/backend.h"
#include "platform/gdi.h"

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

// A platform face at one size, with the glyphs drawn in it so far.
struct FontFace {
    font_backend::Face* face;
    int ascent;                                  // from the cell's top to the baseline
    std::unordered_map<unsigned, Glyph> glyphs;  // by Shift-JIS code, filled by font.cpp
};

// CreateFontIndirectA: the face that serves the description, or null when none can be opened.
// Descriptions alike, or that the platform serves with the same face, share one.
FontFace* FaceFor(const LOGFONTA& description);
// TextOutA, where a context has no font selected or its font found no face: the default size
// and face; null when even that cannot be opened.
FontFace* DefaultFace();
// The faces opened so far, by the platform's face (the headless host counts them).
extern std::unordered_map<font_backend::Face*, FontFace> openFaces;
// The distinct descriptions served so far, each a search of the platform's faces when it was
// first asked (the headless host counts them).
std::size_t ServedDescriptionCount();
}  // namespace platform
