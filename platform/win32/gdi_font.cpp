// Windows' faces for the shared text code (font_backend.h): the system's font mapper chooses the
// face for a request, GDI draws each character as a 1-bit mask, and code page 932 is the system's.
#include <map>
#include <memory>
#include <tuple>

#include "platform/fonts/backend.h"
#include "platform/win32/system_window.h"

namespace font_backend {
// An opened face: OpenFace fills it once and openFaces keeps it. The facts are stored beside the
// font, so that FactsOf answers without selecting it into a device context.
struct Face {
    HFONT font = nullptr;
    FaceFacts facts;
};
}  // namespace font_backend

namespace {
using font_backend::Face;
using font_backend::FaceRequest;

constexpr UINT CODE_PAGE_932 = 932;
// The masks have one bit a pixel, so a pixel's coverage is either this or 0.
constexpr std::uint8_t FULL_COVERAGE = 0xFF;
// GetGlyphOutline's 1-bit rows are padded to whole 32-bit words.
constexpr int ROW_ALIGNMENT_BYTES = 4;
constexpr int BITS_PER_BYTE = 8;
constexpr char32_t FIRST_HIGH_SURROGATE = 0xD800;
// Also the end of the high surrogates, which run from 0xD800 to 0xDBFF.
constexpr char32_t FIRST_LOW_SURROGATE = 0xDC00;
constexpr char32_t LAST_LOW_SURROGATE = 0xDFFF;
constexpr char32_t FIRST_SUPPLEMENTARY = 0x10000;
constexpr int SURROGATE_BITS = 10;

// What makes an opened face: the face the mapper chose, its cell and its slant.
using Opening = std::tuple<std::wstring, LONG, LONG, bool>;
// The key is what the mapper gave, not what was asked for, so different requests that end at the
// same face share one entry. Each Face is held by pointer and keeps its address as the map grows,
// which the pointers OpenFace hands out rely on.
std::map<Opening, std::unique_ptr<Face>> openFaces;
HDC measuring = nullptr;

// Made on first use and then shared by all measuring and drawing. It is null if Windows could not
// make it, which OpenFace checks before it asks for a font.
HDC MeasuringContext()
{
    if (measuring == nullptr) {
        measuring = CreateCompatibleDC(nullptr);
    }
    return measuring;
}

std::wstring Wide(const std::string& text)
{
    // The first call only measures and the second fills. The size is passed explicitly, so the
    // length counts no terminator; a length of 0 gives an empty string.
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(length > 0 ? length : 0, L'\0');
    if (length > 0) {
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                            length);
    }
    return wide;
}

std::string Narrow(const std::wstring& text)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string narrow(length > 0 ? length : 0, '\0');
    if (length > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(),
                            length, nullptr, nullptr);
    }
    return narrow;
}

// A positive height asks Windows for the cell, a negative one for the em square.
HFONT CreateFor(const FaceRequest& request, const std::string& family)
{
    LOGFONTW font = {};
    font.lfHeight =
        request.measure == font_backend::Measure::Cell ? request.pixels : -request.pixels;
    font.lfWeight = FW_NORMAL;
    font.lfItalic = request.italic ? TRUE : FALSE;
    font.lfCharSet = request.japanese ? SHIFTJIS_CHARSET : DEFAULT_CHARSET;
    font.lfQuality = NONANTIALIASED_QUALITY;
    const std::wstring name = Wide(family);
    // copy writes no terminator. Stopping one short of LF_FACESIZE leaves the last zero of the
    // cleared structure to end a long name.
    name.copy(font.lfFaceName, LF_FACESIZE - 1);
    return CreateFontIndirectW(&font);
}

// Selecting the font makes GDI settle on a real face, whose name and metrics can then be read. The
// previous object is put back, because a font must not be deleted while it is selected.
std::wstring ChosenFace(HFONT font, TEXTMETRICW& metrics)
{
    HDC dc = MeasuringContext();
    HGDIOBJ previous = SelectObject(dc, font);
    wchar_t name[LF_FACESIZE] = L"";
    GetTextFaceW(dc, LF_FACESIZE, name);
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    return name;
}

// The first family the mapper has by its own name; else what it gave for the first one.
HFONT BestFont(const FaceRequest& request)
{
    if (request.families.empty()) {
        return CreateFor(request, "");
    }
    for (const std::string& family : request.families) {
        HFONT font = CreateFor(request, family);
        TEXTMETRICW metrics;
        // The mapper gives a substitute rather than fail when a family is absent, so a font handle
        // proves nothing: the name it settled on is compared, ignoring case. The null test comes
        // first, so ChosenFace gets only real fonts.
        if (font != nullptr &&
            _wcsicmp(ChosenFace(font, metrics).c_str(), Wide(family).c_str()) == 0) {
            return font;
        }
        DeleteObject(font);
    }
    // The loop has deleted its font for this family, so it is made again.
    return CreateFor(request, request.families.front());
}

// Rows are rowBytes apart and the leftmost pixel is a byte's highest bit. With 4-byte rows, column
// 9 of row 2 is in byte 2 * 4 + 9 / 8 = 9, under the bit 0x80 >> 1 = 0x40.
std::uint8_t CoverageAt(const std::vector<BYTE>& bits, int rowBytes, int column, int row)
{
    const BYTE byte = bits[static_cast<std::size_t>(row) * rowBytes + column / BITS_PER_BYTE];
    return (byte & (0x80 >> (column % BITS_PER_BYTE))) != 0 ? FULL_COVERAGE : 0;
}
}  // namespace

namespace font_backend {
std::optional<std::u32string> DecodeShiftJis(std::string_view bytes)
{
    // Answered first, since the conversion returns 0 for no bytes and that would pass for a
    // failure below.
    if (bytes.empty()) {
        return std::u32string();
    }
    const int count = static_cast<int>(bytes.size());
    // With MB_ERR_INVALID_CHARS a malformed sequence fails the whole conversion, so the caller
    // gets nullopt and not a text with replaced characters.
    const int length =
        MultiByteToWideChar(CODE_PAGE_932, MB_ERR_INVALID_CHARS, bytes.data(), count, nullptr, 0);
    if (length <= 0) {
        return std::nullopt;
    }
    std::wstring wide(length, L'\0');
    MultiByteToWideChar(CODE_PAGE_932, MB_ERR_INVALID_CHARS, bytes.data(), count, wide.data(),
                        length);
    std::u32string text;
    for (std::size_t at = 0; at < wide.size(); ++at) {
        char32_t unit = wide[at];
        // The bound is tested before the next unit is read. A surrogate without its partner goes
        // through unchanged as a character of its own.
        const bool paired = unit >= FIRST_HIGH_SURROGATE && unit < FIRST_LOW_SURROGATE &&
                            at + 1 < wide.size() && wide[at + 1] >= FIRST_LOW_SURROGATE &&
                            static_cast<char32_t>(wide[at + 1]) <= LAST_LOW_SURROGATE;
        if (paired) {
            // Example: 0xD83D, 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The ++at
            // also steps over the low half.
            unit = FIRST_SUPPLEMENTARY + ((unit - FIRST_HIGH_SURROGATE) << SURROGATE_BITS) +
                   (wide[++at] - FIRST_LOW_SURROGATE);
        }
        text.push_back(unit);
    }
    return text;
}

Face* OpenFace(const FaceRequest& request)
{
    HFONT font = MeasuringContext() == nullptr ? nullptr : BestFont(request);
    if (font == nullptr) {
        return nullptr;
    }
    TEXTMETRICW metrics;
    const std::wstring chosen = ChosenFace(font, metrics);
    Opening opening{chosen, metrics.tmHeight, metrics.tmAscent, request.italic};
    auto known = openFaces.find(opening);
    if (known != openFaces.end()) {
        // The face is already open with its own font, so this duplicate is let go.
        DeleteObject(font);
        return known->second.get();
    }
    auto opened = std::make_unique<Face>();
    opened->font = font;
    opened->facts = {Narrow(chosen), static_cast<int>(metrics.tmHeight),
                     static_cast<int>(metrics.tmAscent)};
    // The map owns the face; the caller only borrows the pointer.
    return openFaces.emplace(opening, std::move(opened)).first->second.get();
}

FaceFacts FactsOf(const Face& face)
{
    return face.facts;
}

GlyphMask DrawCharacter(Face& face, char32_t character)
{
    GlyphMask mask;
    HDC dc = MeasuringContext();
    HGDIOBJ previous = SelectObject(dc, face.font);
    GLYPHMETRICS metrics = {};
    // Each pair is a fixed-point number, fraction first, so {0, 1} is 1.0 and the glyph is neither
    // scaled nor turned.
    const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    const UINT code = static_cast<UINT>(character);
    // Without a buffer the call returns the bytes needed and already fills the metrics, which is
    // all a blank character needs.
    const DWORD size = GetGlyphOutlineW(dc, code, GGO_BITMAP, &metrics, 0, nullptr, &identity);
    std::vector<BYTE> bits(size == GDI_ERROR ? 0 : size);
    if (size == GDI_ERROR || (size > 0 && GetGlyphOutlineW(dc, code, GGO_BITMAP, &metrics, size,
                                                           bits.data(), &identity) == GDI_ERROR)) {
        SelectObject(dc, previous);
        return mask;
    }
    SelectObject(dc, previous);
    // Set before the return for blank characters, so that a space still has its advance.
    mask.advance = metrics.gmCellIncX;
    // A character without strokes (a space) has a one-pixel box and no bits.
    if (size == 0) {
        return mask;
    }
    mask.left = metrics.gmptGlyphOrigin.x;
    // GDI measures the origin upwards from the baseline and the mask downwards: a glyph whose top
    // is 12 above it gets -12.
    mask.top = -metrics.gmptGlyphOrigin.y;
    mask.width = static_cast<int>(metrics.gmBlackBoxX);
    mask.height = static_cast<int>(metrics.gmBlackBoxY);
    // Rounded up to whole words: a width of 10 gives 41 / 32 * 4 = 4 bytes, a width of 33 gives 64
    // / 32 * 4 = 8.
    const int rowBytes = (mask.width + ROW_ALIGNMENT_BYTES * BITS_PER_BYTE - 1) /
                         (ROW_ALIGNMENT_BYTES * BITS_PER_BYTE) * ROW_ALIGNMENT_BYTES;
    mask.coverage.reserve(static_cast<std::size_t>(mask.width) * mask.height);
    for (int row = 0; row < mask.height; ++row) {
        for (int column = 0; column < mask.width; ++column) {
            // Only the glyph's own columns are visited, so the padding is dropped and coverage
            // holds exactly width * height values, row by row.
            mask.coverage.push_back(CoverageAt(bits, rowBytes, column, row));
        }
    }
    return mask;
}
}  // namespace font_backend
