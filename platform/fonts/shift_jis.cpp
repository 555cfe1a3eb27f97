// Shift-JIS bytes split into characters here; the platform's code page 932 table gives their
// Unicode (font_backend.h), since not every C library's iconv has Windows' rows.
#include "platform/fonts/shift_jis.h"

#include "platform/fonts/backend.h"

namespace {
constexpr char32_t LAST_ONE_BYTE = 0x7F;
constexpr char32_t LAST_TWO_BYTES = 0x7FF;

// Lead and single-byte ranges don't overlap, so one byte settles which case applies. 0x80, 0xA0
// and 0xFD to 0xFF are in neither and start no character.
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

// Code page 932 has only characters of the Basic Multilingual Plane: three bytes at most.
void AppendUtf8(char32_t point, std::string& out)
{
    auto add = [&out](char32_t bits) { out.push_back(static_cast<char>(bits)); };
    if (point <= LAST_ONE_BYTE) {
        add(point);
    } else if (point <= LAST_TWO_BYTES) {
        // U+00A7 becomes C2 A7: the top five bits go in the first byte, the low six in the second.
        add(0xC0 | (point >> 6));
        add(0x80 | (point & 0x3F));
    } else {
        // U+660E becomes E6 98 8E, the first three bytes of the kanji name that faces.cpp searches
        // for.
        add(0xE0 | (point >> 12));
        add(0x80 | ((point >> 6) & 0x3F));
        add(0x80 | (point & 0x3F));
    }
}
}  // namespace

namespace platform {
bool NextCharacter(const BYTE* bytes, int length, int& at, unsigned& code)
{
    while (at < length) {
        BYTE byte = bytes[at];
        // The length test must come before the trail byte is read. The bytes 88 9F give the code
        // 0x889F.
        if (IsLeadByte(byte) && at + 1 < length && IsTrailByte(bytes[at + 1])) {
            code = (unsigned{byte} << 8) | bytes[at + 1];
            at += 2;
            return true;
        }
        // A lead byte without a valid trail is dropped alone, and the byte after it is looked at
        // afresh: 81 20 gives 0x20.
        ++at;
        if (IsSingleByte(byte)) {
            code = byte;
            return true;
        }
    }
    return false;
}

std::optional<char32_t> DecodeCharacter(unsigned code)
{
    std::string bytes;
    if (code > 0xFF) {
        bytes.push_back(static_cast<char>(code >> 8));
    }
    bytes.push_back(static_cast<char>(code & 0xFF));
    std::optional<std::u32string> text = font_backend::DecodeShiftJis(bytes);
    // The code must decode to exactly one character; an empty or longer result counts as none.
    if (!text || text->size() != 1) {
        return std::nullopt;
    }
    return text->front();
}

std::optional<std::string> DecodeToUtf8(const std::string& bytes)
{
    std::optional<std::u32string> text = font_backend::DecodeShiftJis(bytes);
    if (!text) {
        return std::nullopt;
    }
    std::string utf8;
    for (char32_t point : *text) {
        AppendUtf8(point, utf8);
    }
    return utf8;
}
}  // namespace platform
