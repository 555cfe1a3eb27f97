// The font tests' view of the faces, and their text drawing without a device context.
#include "platform/headless/font_probes.h"

#include "platform/standin/gdi_text.h"

namespace platform {
// Looks straight into openFaces, the table of opened faces, to count the faces and the glyphs they
// hold, and can empty their glyph stores. Text painting picks its face with FaceToDraw and hands
// it a target made from the caller's buffer, so no device context takes part.
FontFaceFacts DescribeFontFace(const FontFace* face)
{
    if (face == nullptr) {
        return {};
    }
    font_backend::FaceFacts facts = font_backend::FactsOf(*face->face);
    return {facts.family, facts.cellHeight, facts.ascent};
}

int OpenFaceCount()
{
    return static_cast<int>(openFaces.size());
}

int ServedFontCount()
{
    return static_cast<int>(ServedDescriptionCount());
}

int DrawnGlyphCount()
{
    std::size_t count = 0;
    for (const auto& [backendFace, face] : openFaces) {
        count += face.glyphs.size();
    }
    return static_cast<int>(count);
}

void ForgetGlyphs()
{
    // The faces stay open, so OpenFaceCount keeps its value while DrawnGlyphCount falls to 0.
    for (auto& [backendFace, face] : openFaces) {
        face.glyphs.clear();
    }
}

void DrawFontText(const Font& font, BYTE colourIndex, BYTE* pixels, int width, int height,
                  int pitch, int x, int y, const char* text, int length)
{
    FontFace* face = FaceToDraw(&font);
    if (face != nullptr && pixels != nullptr && text != nullptr) {
        DrawFaceText(*face, {pixels, width, height, pitch, colourIndex}, x, y, text, length);
    }
}
}  // namespace platform
