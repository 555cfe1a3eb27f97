// Fonts and text: faces found through fontconfig, glyphs rendered by FreeType, Shift-JIS bytes.
#include "platform/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdi.h"
#include "platform/host.h"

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
    FT_Face face = nullptr;
    FT_Int32 loadFlags = 0;
    std::string family;
    int cellHeight = 0;
    int ascent = 0;
    bool oblique = false;
    std::unordered_map<unsigned, Glyph> glyphs;  // by Shift-JIS code

    FontFace() = default;
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;
    ~FontFace() { FT_Done_Face(face); }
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
constexpr double SUBPIXELS = 64.0;     // FreeType's 26.6 fixed point
constexpr double FIXED_ONE = 65536.0;  // FreeType's 16.16 fixed point
// The slant given to a family that has no italic of its own.
constexpr double OBLIQUE_SHEAR = 0.2;
constexpr const char* JAPANESE_SERIF = "IPAMincho";
constexpr const char* SERIF = "serif";
constexpr const char* JAPANESE = "ja";
constexpr const char* MINCHO_KANJI = "\xE6\x98\x8E\xE6\x9C\x9D";  // 明朝 in UTF-8
constexpr const char* MINCHO_LATIN = "mincho";

// What the game asks for, and so what one cache entry serves.
struct Description {
    std::string faceName;  // Shift-JIS bytes as given
    BYTE charSet;
    LONG height;
    bool italic;
    auto operator<=>(const Description&) const = default;
};

// What makes an opened face: one per file, size and slant.
struct Opening {
    std::string file;
    int index;
    FT_F26Dot6 size;
    FT_Fixed xx, xy, yx, yy;
    auto operator<=>(const Opening&) const = default;
};

struct FreeTypeLibrary {
    FT_Library handle = nullptr;
    ~FreeTypeLibrary() { FT_Done_FreeType(handle); }
};

// fontconfig keeps its configuration until FcFini; without it LeakSanitizer sees it as lost.
struct Fontconfig {
    bool started = false;
    ~Fontconfig()
    {
        if (started) {
            FcFini();
        }
    }
};

// What iconv_open answers on failure.
const iconv_t NO_CONVERTER = reinterpret_cast<iconv_t>(-1);

struct ShiftJisDecoder {
    iconv_t handle = NO_CONVERTER;
    ~ShiftJisDecoder()
    {
        if (handle != NO_CONVERTER) {
            iconv_close(handle);
        }
    }
};

// Declared before the faces, so that the library outlives them at exit.
FreeTypeLibrary freeType;
Fontconfig fontconfig;
ShiftJisDecoder toUtf8;
ShiftJisDecoder toUtf32;
std::map<Opening, std::unique_ptr<FontFace>> openFaces;
std::map<Description, FontFace*> facesByDescription;  // null where no face could be opened

bool FontconfigStarted()
{
    if (!fontconfig.started) {
        fontconfig.started = FcInit() == FcTrue;
    }
    return fontconfig.started;
}

FT_Library Library()
{
    if (freeType.handle == nullptr && FT_Init_FreeType(&freeType.handle) != 0) {
        freeType.handle = nullptr;
    }
    return freeType.handle;
}

// Windows' code page 932 first: it is what the game's bytes were written in.
iconv_t Decoder(ShiftJisDecoder& decoder, const char* target)
{
    if (decoder.handle == NO_CONVERTER) {
        decoder.handle = iconv_open(target, "CP932");
    }
    if (decoder.handle == NO_CONVERTER) {
        decoder.handle = iconv_open(target, "SHIFT_JIS");
    }
    return decoder.handle;
}

// Converts all of `bytes`, or gives nothing.
std::optional<std::string> Convert(iconv_t converter, const std::string& bytes, size_t outSize)
{
    if (converter == NO_CONVERTER) {
        return std::nullopt;
    }
    std::string in = bytes;
    std::string out(outSize, '\0');
    char* inAt = in.data();
    size_t inLeft = in.size();
    char* outAt = out.data();
    size_t outLeft = out.size();
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &inAt, &inLeft, &outAt, &outLeft) == static_cast<size_t>(-1) ||
        inLeft != 0) {
        return std::nullopt;
    }
    out.resize(out.size() - outLeft);
    return out;
}

std::optional<char32_t> DecodeCharacter(unsigned code)
{
    std::string bytes;
    if (code > 0xFF) {
        bytes.push_back(static_cast<char>(code >> 8));
    }
    bytes.push_back(static_cast<char>(code & 0xFF));
    std::optional<std::string> utf32 = Convert(Decoder(toUtf32, "UTF-32LE"), bytes, 8);
    if (!utf32 || utf32->size() != 4) {
        return std::nullopt;
    }
    char32_t point = 0;
    for (int i = 3; i >= 0; --i) {
        point = (point << 8) | static_cast<unsigned char>((*utf32)[i]);
    }
    return point;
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

bool NamesMincho(const std::string& utf8Name)
{
    std::string lower = utf8Name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find(MINCHO_KANJI) != std::string::npos ||
           lower.find(MINCHO_LATIN) != std::string::npos;
}

// The pattern fontconfig matches: the named family first; a Mincho name falls back on a Japanese
// serif, then on any serif; the Shift-JIS character set asks for Japanese coverage.
FcPattern* PatternFor(const Description& description)
{
    FcPattern* pattern = FcPatternCreate();
    std::optional<std::string> family =
        Convert(Decoder(toUtf8, "UTF-8"), description.faceName, description.faceName.size() * 3);
    if (family && !family->empty()) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family->c_str()));
        if (NamesMincho(*family)) {
            FcPatternAddString(pattern, FC_FAMILY,
                               reinterpret_cast<const FcChar8*>(JAPANESE_SERIF));
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(SERIF));
        }
    }
    if (description.charSet == SHIFTJIS_CHARSET) {
        FcLangSet* languages = FcLangSetCreate();
        FcLangSetAdd(languages, reinterpret_cast<const FcChar8*>(JAPANESE));
        FcPatternAddLangSet(pattern, FC_LANG, languages);
        FcLangSetDestroy(languages);
    }
    FcPatternAddInteger(pattern, FC_SLANT, description.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

// The slant to apply: fontconfig's own for a synthetic oblique, else ours when an italic was
// asked for and the face is upright.
FT_Matrix SlantOf(FcPattern* match, bool italic)
{
    FT_Matrix matrix{static_cast<FT_Fixed>(FIXED_ONE), 0, 0, static_cast<FT_Fixed>(FIXED_ONE)};
    FcMatrix* given = nullptr;
    int slant = FC_SLANT_ROMAN;
    if (FcPatternGetMatrix(match, FC_MATRIX, 0, &given) == FcResultMatch) {
        matrix.xx = std::lround(given->xx * FIXED_ONE);
        matrix.xy = std::lround(given->xy * FIXED_ONE);
        matrix.yx = std::lround(given->yx * FIXED_ONE);
        matrix.yy = std::lround(given->yy * FIXED_ONE);
    } else if (italic && FcPatternGetInteger(match, FC_SLANT, 0, &slant) == FcResultMatch &&
               slant == FC_SLANT_ROMAN) {
        matrix.xy = std::lround(OBLIQUE_SHEAR * FIXED_ONE);
    }
    return matrix;
}

struct CellUnits {
    long ascent;
    long descent;
};

// Windows measures the cell by the OS/2 table's win metrics, by hhea without one.
CellUnits CellOf(FT_Face face)
{
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        return {os2->usWinAscent, os2->usWinDescent};
    }
    if (face->ascender - face->descender > 0) {
        return {face->ascender, -face->descender};
    }
    return {face->units_per_EM, 0};
}

// A positive height is the cell's, a negative one the em's; 0 asks for the default cell.
FT_F26Dot6 PixelSizeFor(LONG height, FT_Face face)
{
    std::int64_t asked = std::clamp<std::int64_t>(height, -MAX_CELL_HEIGHT, MAX_CELL_HEIGHT);
    if (asked == 0) {
        asked = DEFAULT_CELL_HEIGHT;
    }
    CellUnits cell = CellOf(face);
    double pixels = asked < 0 ? static_cast<double>(-asked)
                              : static_cast<double>(asked) * face->units_per_EM /
                                    static_cast<double>(cell.ascent + cell.descent);
    return std::max<FT_F26Dot6>(std::lround(pixels * SUBPIXELS),
                                static_cast<FT_F26Dot6>(SUBPIXELS));
}

int ScaledPixels(long units, FT_Face face)
{
    return static_cast<int>(std::lround(FT_MulFix(units, face->size->metrics.y_scale) / SUBPIXELS));
}

// Opens the face once per file, size and slant; later descriptions that land on it share it.
FontFace* OpenFace(FcPattern* match, const Description& description)
{
    FcChar8* file = nullptr;
    int index = 0;
    FcChar8* family = nullptr;
    FT_Face face = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch || Library() == nullptr) {
        return nullptr;
    }
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternGetString(match, FC_FAMILY, 0, &family);
    if (FT_New_Face(Library(), reinterpret_cast<const char*>(file), index, &face) != 0) {
        return nullptr;
    }
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    FT_Matrix slant = SlantOf(match, description.italic);
    Opening opening{reinterpret_cast<const char*>(file),
                    index,
                    PixelSizeFor(description.height, face),
                    slant.xx,
                    slant.xy,
                    slant.yx,
                    slant.yy};
    auto known = openFaces.find(opening);
    if (known != openFaces.end()) {
        FT_Done_Face(face);
        return known->second.get();
    }
    auto opened = std::make_unique<FontFace>();
    opened->face = face;
    if (FT_Set_Char_Size(face, 0, opening.size, 0, 0) != 0) {
        return nullptr;
    }
    opened->oblique = slant.xy != 0 || slant.yx != 0;
    if (opened->oblique) {
        FT_Set_Transform(face, &slant, nullptr);
    }
    // Embedded bitmaps would ignore the slant.
    opened->loadFlags = FT_LOAD_TARGET_MONO | (opened->oblique ? FT_LOAD_NO_BITMAP : 0);
    opened->family = family != nullptr ? reinterpret_cast<const char*>(family) : "";
    CellUnits cell = CellOf(face);
    opened->ascent = ScaledPixels(cell.ascent, face);
    opened->cellHeight = ScaledPixels(cell.ascent + cell.descent, face);
    return openFaces.emplace(opening, std::move(opened)).first->second.get();
}

FontFace* FaceFor(const Description& description)
{
    auto known = facesByDescription.find(description);
    if (known != facesByDescription.end()) {
        return known->second;
    }
    FontFace* face = nullptr;
    if (FontconfigStarted()) {
        FcPattern* pattern = PatternFor(description);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        if (match != nullptr) {
            face = OpenFace(match, description);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    facesByDescription.emplace(description, face);
    return face;
}

Description DescriptionOf(const LOGFONTA& font)
{
    return {std::string(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE)), font.lfCharSet,
            font.lfHeight, font.lfItalic != 0};
}

// Used where a context has no font selected, or its font found no face.
FontFace* DefaultFace()
{
    return FaceFor({"", SHIFTJIS_CHARSET, DEFAULT_CELL_HEIGHT, false});
}

FontFace* FaceToDraw(const Font* font)
{
    return font != nullptr && font->face != nullptr ? font->face : DefaultFace();
}

bool IsInked(const FT_Bitmap& bitmap, unsigned column, unsigned row)
{
    const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        return (line[column >> 3] & (0x80 >> (column & 7))) != 0;
    }
    return bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && line[column] >= 0x80;
}

void AddRuns(const FT_Bitmap& bitmap, int left, int top, std::vector<GlyphRun>& runs)
{
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        unsigned column = 0;
        while (column < bitmap.width) {
            if (!IsInked(bitmap, column, row)) {
                ++column;
                continue;
            }
            unsigned start = column;
            while (column < bitmap.width && IsInked(bitmap, column, row)) {
                ++column;
            }
            runs.push_back({top + static_cast<int>(row), left + static_cast<int>(start),
                            static_cast<int>(column - start)});
        }
    }
}

// A code that decodes to nothing is kept as an empty glyph, so it is skipped.
Glyph RenderGlyph(const FontFace& face, unsigned code)
{
    Glyph glyph;
    std::optional<char32_t> point = DecodeCharacter(code);
    if (!point) {
        return glyph;
    }
    FT_UInt index = FT_Get_Char_Index(face.face, *point);
    if (FT_Load_Glyph(face.face, index, face.loadFlags) != 0 ||
        FT_Render_Glyph(face.face->glyph, FT_RENDER_MODE_MONO) != 0) {
        return glyph;
    }
    FT_GlyphSlot slot = face.face->glyph;
    glyph.advance = static_cast<int>(std::lround(slot->advance.x / SUBPIXELS));
    AddRuns(slot->bitmap, slot->bitmap_left, -slot->bitmap_top, glyph.runs);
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

struct Target {
    BYTE* pixels;
    int width;
    int height;
    int pitch;
    BYTE colourIndex;
};

void PaintRun(const Target& target, std::int64_t left, std::int64_t row, int length)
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

void DrawFaceText(FontFace& face, const Target& target, int x, int y, const char* text, int length)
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

}  // namespace

namespace platform {
void DrawFontText(const Font& font, BYTE colourIndex, BYTE* pixels, int width, int height,
                  int pitch, int x, int y, const char* text, int length)
{
    FontFace* face = FaceToDraw(&font);
    if (face != nullptr && pixels != nullptr && text != nullptr) {
        DrawFaceText(*face, {pixels, width, height, pitch, colourIndex}, x, y, text, length);
    }
}

FontFaceFacts DescribeFontFace(const FontFace* face)
{
    if (face == nullptr) {
        return {};
    }
    return {face->family, face->cellHeight, face->ascent, face->oblique};
}

int OpenFaceCount()
{
    return static_cast<int>(openFaces.size());
}
}  // namespace platform

HFONT CreateFontIndirectA(const LOGFONTA* description)
{
    if (description == nullptr ||
        host::MadeFailure(host::FailurePoint::CreateFontIndirectA, nullptr, nullptr)) {
        return nullptr;
    }
    auto* font = new Font;
    font->face = FaceFor(DescriptionOf(*description));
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
    FontFace* face = FaceToDraw(context->font);
    if (target.pixels == nullptr || face == nullptr) {
        return FALSE;
    }
    DrawFaceText(*face,
                 {target.pixels, target.width, target.height, target.pitch,
                  platform::NearestTargetIndex(target, context->textColour)},
                 x, y, text, length);
    return TRUE;
}
