// What a LOGFONTA asks for: its height read as Windows reads it, a Mincho name served by a
// Japanese serif where there is no such face, and one face kept for each description.
#include "platform/fonts/faces.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "platform/fonts/shift_jis.h"

namespace {
// A height of 0 asks for the default size; this is ours.
constexpr LONG DEFAULT_CELL_HEIGHT = 16;
// Beyond this a glyph's bitmap would be larger than any screen.
constexpr LONG MAX_CELL_HEIGHT = 4096;
constexpr const char* JAPANESE_SERIF = "IPAMincho";
constexpr const char* SERIF = "serif";
constexpr const char* MINCHO_KANJI = "\xE6\x98\x8E\xE6\x9C\x9D";  // 明朝 in UTF-8
constexpr const char* MINCHO_LATIN = "mincho";

// What the game asks for, and so what one cache entry serves.
struct Description {
    std::string faceName;  // Shift-JIS bytes as given
    BYTE charSet;
    LONG height;
    bool italic;
    // By hand: the libc++ of Debian's Emscripten has no three-way comparison of strings.
    bool operator<(const Description& other) const
    {
        return std::tie(faceName, charSet, height, italic) <
               std::tie(other.faceName, other.charSet, other.height, other.italic);
    }
};

std::map<Description, platform::FontFace*> facesByDescription;  // null where none could open

bool NamesMincho(const std::string& utf8Name)
{
    std::string lower = utf8Name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find(MINCHO_KANJI) != std::string::npos ||
           lower.find(MINCHO_LATIN) != std::string::npos;
}

// The named family first; a Mincho name falls back on a Japanese serif, then on any serif.
std::vector<std::string> FamiliesFor(const std::string& faceName)
{
    std::optional<std::string> family = platform::DecodeToUtf8(faceName);
    if (!family || family->empty()) {
        return {};
    }
    if (NamesMincho(*family)) {
        return {*family, JAPANESE_SERIF, SERIF};
    }
    return {*family};
}

// A positive height is the cell's, a negative one the em's; 0 asks for the default cell.
font_backend::FaceRequest RequestFor(const Description& description)
{
    std::int64_t asked =
        std::clamp<std::int64_t>(description.height, -MAX_CELL_HEIGHT, MAX_CELL_HEIGHT);
    if (asked == 0) {
        asked = DEFAULT_CELL_HEIGHT;
    }
    return {FamiliesFor(description.faceName), description.charSet == SHIFTJIS_CHARSET,
            description.italic, static_cast<int>(asked < 0 ? -asked : asked),
            asked < 0 ? font_backend::Measure::Em : font_backend::Measure::Cell};
}

platform::FontFace* Opened(font_backend::Face* face)
{
    if (face == nullptr) {
        return nullptr;
    }
    platform::FontFace opened{face, font_backend::FactsOf(*face).ascent, {}};
    return &platform::openFaces.try_emplace(face, std::move(opened)).first->second;
}

platform::FontFace* FaceForDescription(const Description& description)
{
    auto known = facesByDescription.find(description);
    if (known != facesByDescription.end()) {
        return known->second;
    }
    platform::FontFace* face = Opened(font_backend::OpenFace(RequestFor(description)));
    facesByDescription.emplace(description, face);
    return face;
}
}  // namespace

namespace platform {
std::unordered_map<font_backend::Face*, FontFace> openFaces;

FontFace* FaceFor(const LOGFONTA& font)
{
    return FaceForDescription({std::string(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE)),
                               font.lfCharSet, font.lfHeight, font.lfItalic != 0});
}

FontFace* DefaultFace()
{
    return FaceForDescription({"", SHIFTJIS_CHARSET, DEFAULT_CELL_HEIGHT, false});
}

std::size_t ServedDescriptionCount()
{
    return facesByDescription.size();
}
}  // namespace platform
