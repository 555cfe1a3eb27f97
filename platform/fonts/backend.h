// What a platform gives the shared text code: its Shift-JIS table, faces for the game's fonts,
// and each character's strokes as a mask. One implementation is linked; on Linux it is
// platform/fonts/freetype/ (fontconfig finds the faces, FreeType draws them). The shared side keeps the
// rest: what a LOGFONTA asks for (font_faces.cpp), the pen, clipping and colour (font.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace font_backend {
// The Unicode text of Shift-JIS bytes by Windows' code page 932 (its NEC and IBM rows among
// them, 0x5C a backslash; all in the Basic Multilingual Plane), or nothing unless every byte
// decodes. shift_jis.cpp calls it for face names and for each character drawn.
std::optional<std::u32string> DecodeShiftJis(std::string_view bytes);

// How a face's size is given: Windows' cell (ascent plus descent, as the OS/2 table's
// usWinAscent and usWinDescent give them, else hhea's) or the em square.
enum class Measure { Cell, Em };

// What the game's font asks for, as the shared side read it from its LOGFONTA.
struct FaceRequest {
    std::vector<std::string> families;  // UTF-8, most wanted first; empty for the default face
    bool japanese = false;              // must cover Japanese (the Shift-JIS character set)
    bool italic = false;                // an upright face is slanted when the family has no italic
    int pixels = 0;                     // 1 to 4096
    Measure measure = Measure::Cell;
};

struct Face;  // the platform's own, known here only by address

// font_faces.cpp, once per distinct request: the face that best answers it, or null when none
// can be opened. Requests the platform serves from the same font at the same size and slant get
// the same Face. A face lives until the program ends.
Face* OpenFace(const FaceRequest& request);

struct FaceFacts {
    std::string family;  // the family the platform chose, UTF-8
    int cellHeight = 0;  // ascent plus descent in whole pixels, as Windows measures the cell
    int ascent = 0;      // from the cell's top to the baseline, in whole pixels
};
// font_faces.cpp, when it opens a face; the headless host's DescribeFontFace.
FaceFacts FactsOf(const Face& face);

// One character's strokes: `coverage` holds width x height bytes, row by row, 0 (none) to 255
// (full); the shared side inks those of 128 and above, so a 1-bit mask gives only 0 and 255.
struct GlyphMask {
    int left = 0;  // the mask's first column, right of the pen
    int top = 0;   // its first row, below the baseline (negative: above)
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage;
    int advance = 0;  // how far the pen moves on, in whole pixels
};
// font.cpp, once per face and character, which it then keeps: the character drawn in the face at
// its size and slant (a character the face lacks draws as the face's missing-glyph box); an
// empty mask with no advance when drawing fails.
GlyphMask DrawCharacter(Face& face, char32_t character);
}  // namespace font_backend
