// What the font tests may learn of the faces behind fonts, and text drawn without a context.
// Defined in the headless host only.
#pragma once

#include <string>

#include "platform/standin/gdi_objects.h"

namespace platform {
struct FontFaceFacts {
    std::string family;  // empty when no face could be opened
    int cellHeight = 0;  // ascent plus descent in pixels, as Windows measures the cell
    int ascent = 0;      // from the cell's top to the baseline, in pixels
};

// The face that the platform chose for a font, at the font's size.
FontFaceFacts DescribeFontFace(const FontFace* face);
// Faces opened so far in the run; it stops growing once every face in use is open.
int OpenFaceCount();
// Distinct font descriptions served so far in the run: each new one searched the platform's faces.
int ServedFontCount();
// Glyphs drawn so far in the faces opened; ForgetGlyphs drops them all, so that the next use of
// each character draws it again, as in a new run.
int DrawnGlyphCount();
void ForgetGlyphs();
// TextOutA's painting without a device context: Shift-JIS text in the font (its default face when
// it has none) in one palette index, clipped to the target.
void DrawFontText(const Font& font, BYTE colourIndex, BYTE* pixels, int width, int height,
                  int pitch, int x, int y, const char* text, int length);
}  // namespace platform
