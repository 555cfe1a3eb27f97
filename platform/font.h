// What the tests may learn about the faces behind fonts: the family chosen and the cell's size.
#pragma once

#include <string>

#include "platform/gdi_objects.h"

namespace platform {
struct FontFaceFacts {
    std::string family;    // empty when no face could be opened
    int cellHeight = 0;    // ascent plus descent in pixels, as Windows measures the cell
    int ascent = 0;        // from the cell's top to the baseline, in pixels
    bool oblique = false;  // slanted by a transform because the family has no italic of its own
};

// Tests: the face that fontconfig chose for a font, at the font's size.
FontFaceFacts DescribeFontFace(const FontFace* face);
// Tests: faces opened so far in the run; it stops growing once every face in use is open.
int OpenFaceCount();
}  // namespace platform
