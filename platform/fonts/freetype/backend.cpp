// Linux's faces: fontconfig chooses the font file for a request (the serif linked in when it finds
// none that fits), FreeType opens it at the size asked for and draws each character as a 1-bit
// mask.
#include "platform/fonts/backend.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace font_backend {
// One size and slant of a font file's face, which the file's other sizes share.
struct Face {
    FT_Face face = nullptr;
    FT_Size size = nullptr;
    FT_Matrix slant{};
    bool oblique = false;
    FT_Int32 loadFlags = 0;
    FaceFacts facts;

    Face() = default;
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    ~Face() { FT_Done_Size(size); }
};
}  // namespace font_backend

namespace {
using font_backend::Face;
using font_backend::FaceRequest;

constexpr double SUBPIXELS = 64.0;     // FreeType's 26.6 fixed point
constexpr double FIXED_ONE = 65536.0;  // FreeType's 16.16 fixed point
// The slant given to a family that has no italic of its own.
constexpr double OBLIQUE_SHEAR = 0.2;
constexpr const char* JAPANESE = "ja";
constexpr std::uint8_t FULL_COVERAGE = 0xFF;
// The version FreeType gives an OS/2 table that the font lacks.
constexpr FT_UShort NO_OS2_TABLE = 0xFFFF;

// The serif face cut to the characters the game draws, linked in at build time: the face of
// last resort, for when fontconfig finds none that fits. Hidden globals, not local labels: aarch64
// reaches the two through the GOT, where local labels lose the end's offset (a face 0 bytes long).
__asm__(
    ".section .rodata\n"
    ".globl torvak_linked_serif, torvak_linked_serif_end\n"
    ".hidden torvak_linked_serif, torvak_linked_serif_end\n"
    "torvak_linked_serif:\n"
    ".incbin \"" TORVAK_LINKED_SERIF
    "\"\n"
    "torvak_linked_serif_end:\n"
    ".previous\n");
extern "C" const FT_Byte torvak_linked_serif[];
extern "C" const FT_Byte torvak_linked_serif_end[];

// A font file's face, opened once; each size and slant of it is a Face.
struct Source {
    FT_Face face = nullptr;
    ~Source() { FT_Done_Face(face); }
};

// What a request lands on, whatever its size: fontconfig's match takes longer than a frame, so
// it is made once per family list, coverage and slant.
struct Choice {
    FT_Face face = nullptr;  // null when no face could be opened
    std::string family;
    FT_Matrix slant{};
};

struct ChoiceKey {
    std::vector<std::string> families;
    bool japanese;
    bool italic;
    auto operator<=>(const ChoiceKey&) const = default;
};

// What makes an opened face: one per font file, size and slant.
struct Opening {
    FT_Face face;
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

// Declared in the order they are needed, so that each outlives what it holds at exit.
FreeTypeLibrary freeType;
Fontconfig fontconfig;
Source linkedSerif;
std::map<std::pair<std::string, int>, std::unique_ptr<Source>> sources;  // by file and index
std::map<ChoiceKey, Choice> choices;
std::map<Opening, std::unique_ptr<Face>> openFaces;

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

FT_Matrix Upright()
{
    return {static_cast<FT_Fixed>(FIXED_ONE), 0, 0, static_cast<FT_Fixed>(FIXED_ONE)};
}

// The pattern fontconfig matches: the families in order; Japanese asks for Japanese coverage.
FcPattern* PatternFor(const FaceRequest& request)
{
    FcPattern* pattern = FcPatternCreate();
    for (const std::string& family : request.families) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    }
    if (request.japanese) {
        FcLangSet* languages = FcLangSetCreate();
        FcLangSetAdd(languages, reinterpret_cast<const FcChar8*>(JAPANESE));
        FcPatternAddLangSet(pattern, FC_LANG, languages);
        FcLangSetDestroy(languages);
    }
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

// The slant to apply: fontconfig's own for a synthetic oblique, else ours when an italic was
// asked for and the face is upright.
FT_Matrix SlantOf(FcPattern* match, bool italic)
{
    FT_Matrix matrix = Upright();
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
    if (os2 != nullptr && os2->version != NO_OS2_TABLE &&
        os2->usWinAscent + os2->usWinDescent > 0) {
        return {os2->usWinAscent, os2->usWinDescent};
    }
    if (face->ascender - face->descender > 0) {
        return {face->ascender, -face->descender};
    }
    return {face->units_per_EM, 0};
}

// FreeType sizes the em: a cell of the pixels asked for needs the em in the cell's proportion.
FT_F26Dot6 EmSizeFor(const FaceRequest& request, FT_Face face)
{
    CellUnits cell = CellOf(face);
    double pixels = request.measure == font_backend::Measure::Em
                        ? static_cast<double>(request.pixels)
                        : static_cast<double>(request.pixels) * face->units_per_EM /
                              static_cast<double>(cell.ascent + cell.descent);
    return std::max<FT_F26Dot6>(std::lround(pixels * SUBPIXELS),
                                static_cast<FT_F26Dot6>(SUBPIXELS));
}

int ScaledPixels(long units, FT_Face face)
{
    return static_cast<int>(std::lround(FT_MulFix(units, face->size->metrics.y_scale) / SUBPIXELS));
}

FT_Face SourceFace(const char* file, int index)
{
    auto [known, added] = sources.try_emplace({file, index});
    if (added) {
        known->second = std::make_unique<Source>();
        if (FT_New_Face(Library(), file, index, &known->second->face) != 0) {
            known->second->face = nullptr;
        } else {
            FT_Select_Charmap(known->second->face, FT_ENCODING_UNICODE);
        }
    }
    return known->second->face;
}

// A request for Japanese wants a face that has it: a Latin face in its place is wider than the
// game's texts leave room for.
bool Fits(FcPattern* match, const FaceRequest& request)
{
    FcLangSet* languages = nullptr;
    return !request.japanese ||
           (FcPatternGetLangSet(match, FC_LANG, 0, &languages) == FcResultMatch &&
            FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>(JAPANESE)) !=
                FcLangDifferentLang);
}

// fontconfig's best face for the request, if it fits and opens.
Choice MatchedChoice(const FaceRequest& request)
{
    Choice choice;
    if (!FontconfigStarted() || Library() == nullptr) {
        return choice;
    }
    FcPattern* pattern = PatternFor(request);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* file = nullptr;
    int index = 0;
    FcChar8* family = nullptr;
    if (match != nullptr && Fits(match, request) &&
        FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternGetString(match, FC_FAMILY, 0, &family);
        choice.face = SourceFace(reinterpret_cast<const char*>(file), index);
        choice.family = family != nullptr ? reinterpret_cast<const char*>(family) : "";
        choice.slant = SlantOf(match, request.italic);
    }
    if (match != nullptr) {
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return choice;
}

// The linked serif, said once on standard error when it is first taken.
Choice LinkedChoice(const FaceRequest& request)
{
    Choice choice;
    if (linkedSerif.face == nullptr) {
        if (Library() == nullptr ||
            FT_New_Memory_Face(Library(), torvak_linked_serif,
                               torvak_linked_serif_end - torvak_linked_serif, 0,
                               &linkedSerif.face) != 0) {
            linkedSerif.face = nullptr;
            return choice;
        }
        FT_Select_Charmap(linkedSerif.face, FT_ENCODING_UNICODE);
        std::fputs(
            "torvak: fontconfig found no Japanese serif face; the text is drawn in the serif "
            "face built in\n",
            stderr);
    }
    choice.face = linkedSerif.face;
    choice.family = linkedSerif.face->family_name;
    choice.slant = Upright();
    if (request.italic) {
        choice.slant.xy = std::lround(OBLIQUE_SHEAR * FIXED_ONE);
    }
    return choice;
}

const Choice& ChoiceFor(const FaceRequest& request)
{
    auto [known, added] = choices.try_emplace({request.families, request.japanese, request.italic});
    if (added) {
        known->second = MatchedChoice(request);
        if (known->second.face == nullptr) {
            known->second = LinkedChoice(request);
        }
    }
    return known->second;
}

// A size of the chosen face, opened once; later requests that land on it share it.
Face* OpenSize(const Choice& choice, const FaceRequest& request)
{
    Opening opening{choice.face,     EmSizeFor(request, choice.face),
                    choice.slant.xx, choice.slant.xy,
                    choice.slant.yx, choice.slant.yy};
    auto known = openFaces.find(opening);
    if (known != openFaces.end()) {
        return known->second.get();
    }
    auto opened = std::make_unique<Face>();
    opened->face = choice.face;
    if (FT_New_Size(choice.face, &opened->size) != 0) {
        opened->size = nullptr;
        return nullptr;
    }
    if (FT_Activate_Size(opened->size) != 0 ||
        FT_Set_Char_Size(choice.face, 0, opening.size, 0, 0) != 0) {
        return nullptr;
    }
    opened->slant = choice.slant;
    opened->oblique = choice.slant.xy != 0 || choice.slant.yx != 0;
    // Embedded bitmaps would ignore the slant.
    opened->loadFlags = FT_LOAD_TARGET_MONO | (opened->oblique ? FT_LOAD_NO_BITMAP : 0);
    opened->facts.family = choice.family;
    CellUnits cell = CellOf(choice.face);
    opened->facts.ascent = ScaledPixels(cell.ascent, choice.face);
    opened->facts.cellHeight = ScaledPixels(cell.ascent + cell.descent, choice.face);
    return openFaces.emplace(opening, std::move(opened)).first->second.get();
}

std::uint8_t CoverageAt(const FT_Bitmap& bitmap, unsigned column, unsigned row)
{
    const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        return (line[column >> 3] & (0x80 >> (column & 7))) != 0 ? FULL_COVERAGE : 0;
    }
    return bitmap.pixel_mode == FT_PIXEL_MODE_GRAY ? line[column] : 0;
}
}  // namespace

namespace font_backend {
Face* OpenFace(const FaceRequest& request)
{
    const Choice& choice = ChoiceFor(request);
    return choice.face != nullptr ? OpenSize(choice, request) : nullptr;
}

FaceFacts FactsOf(const Face& face)
{
    return face.facts;
}

GlyphMask DrawCharacter(Face& face, char32_t character)
{
    GlyphMask mask;
    // The file's face is shared by its sizes: this one's size and slant are set for each glyph.
    FT_Activate_Size(face.size);
    FT_Set_Transform(face.face, face.oblique ? &face.slant : nullptr, nullptr);
    FT_UInt index = FT_Get_Char_Index(face.face, character);
    if (FT_Load_Glyph(face.face, index, face.loadFlags) != 0 ||
        FT_Render_Glyph(face.face->glyph, FT_RENDER_MODE_MONO) != 0) {
        return mask;
    }
    FT_GlyphSlot slot = face.face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    mask.left = slot->bitmap_left;
    mask.top = -slot->bitmap_top;
    mask.width = static_cast<int>(bitmap.width);
    mask.height = static_cast<int>(bitmap.rows);
    mask.advance = static_cast<int>(std::lround(slot->advance.x / SUBPIXELS));
    mask.coverage.reserve(static_cast<std::size_t>(bitmap.width) * bitmap.rows);
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        for (unsigned column = 0; column < bitmap.width; ++column) {
            mask.coverage.push_back(CoverageAt(bitmap, column, row));
        }
    }
    return mask;
}
}  // namespace font_backend
