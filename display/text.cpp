// Text drawing: the 8x16 bitmap font of the STRINGS sheet, and GDI text with a font per call.
#include "display/text.h"

#include <cstring>

#include "display/blit.h"
#include "display/display.h"

namespace {
constexpr int GLYPH_WIDTH = 8;
constexpr int GLYPH_HEIGHT = 16;
constexpr int FIRST_GLYPH_CODE = 32;

RECT GlyphRect(unsigned char code, int fontRow)
{
    int left = (code - FIRST_GLYPH_CODE) * GLYPH_WIDTH;
    int top = GLYPH_HEIGHT * fontRow;
    return {left, top, left + GLYPH_WIDTH, top + GLYPH_HEIGHT};
}

LOGFONTA FontDescription(int height, const char* face, BYTE italic)
{
    LOGFONTA description = {};
    description.lfHeight = height;
    description.lfWeight = FW_NORMAL;
    description.lfItalic = italic;
    description.lfCharSet = SHIFTJIS_CHARSET;
    // Bounded, so that a long face name cannot run past the field.
    std::strncpy(description.lfFaceName, face, sizeof(description.lfFaceName) - 1);
    return description;
}
}  // namespace

// Nothing is clipped: a glyph the back buffer or the sheet cannot take ends the text there.
HRESULT DrawBitmapText(const char* text, int x, int y, int fontRow)
{
    for (int i = 0; text[i] != '\0'; ++i) {
        RECT glyph = GlyphRect(static_cast<unsigned char>(text[i]), fontRow);
        HRESULT result =
            BlitWithRetry(backBuffer, static_cast<DWORD>(x) + GLYPH_WIDTH * i,
                          static_cast<DWORD>(y), stringsSurface, glyph, DDBLTFAST_SRCCOLORKEY);
        if (result != S_OK) {
            return result;
        }
    }
    return S_OK;
}

void DrawGdiText(int x, int y, const char* text, COLORREF colour, int height, const char* face,
                 BYTE italic)
{
    LOGFONTA description = FontDescription(height, face, italic);
    HFONT font = CreateFontIndirectA(&description);
    HDC context = nullptr;
    // Nothing may be drawn through a context that was not had, while the surface is lost say.
    if (backBuffer->GetDC(&context) == S_OK) {
        HGDIOBJ previousFont = SelectObject(context, font);
        SetBkMode(context, TRANSPARENT);
        SetTextColor(context, colour);
        TextOutA(context, x, y, text, static_cast<int>(std::strlen(text)));
        SelectObject(context, previousFont);
        backBuffer->ReleaseDC(context);
    }
    DeleteObject(font);
}
