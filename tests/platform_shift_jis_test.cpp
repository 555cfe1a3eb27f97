// Shift-JIS as the game's bytes mean it: Windows' code page 932, whichever table the platform has.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/fonts/shift_jis.h"

namespace {
struct SplitCase {
    const char* bytes;
    std::vector<unsigned> codes;
};

// Each character is one byte or a lead and a trail byte; a byte that starts none is stepped over.
TEST(ShiftJis, TextSplitsIntoCharacters)
{
    const SplitCase cases[] = {
        {"A\x82\xA2", {0x41, 0x82A2}},  // the trail byte alone would be half-width katakana
        {"\x81\x40\x9F\xFC\xE0\x40\xFC\xFC", {0x8140, 0x9FFC, 0xE040, 0xFCFC}},
        {"\xA1\xDF\x7F", {0xA1, 0xDF, 0x7F}},
        {"\x80\xA0\xFD\xFE\xFF", {}},
        {"\x81\x7F", {0x7F}},
        {"\x81\x3F", {0x3F}},
        {"AB\x82", {0x41, 0x42}},
        {"\xDF\x40\xFD\x40\x81\xFD\xE0\x7F", {0xDF, 0x40, 0x40, 0x7F}},
    };
    for (const SplitCase& item : cases) {
        const std::string text = item.bytes;
        std::vector<unsigned> codes;
        int at = 0;
        unsigned code = 0;
        while (platform::NextCharacter(reinterpret_cast<const BYTE*>(text.data()),
                                       static_cast<int>(text.size()), at, code)) {
            codes.push_back(code);
        }
        EXPECT_EQ(codes, item.codes) << ::testing::PrintToString(text);
    }
    // A lead byte at the end of the length given pairs with nothing past it.
    const BYTE pair[] = {0x82, 0xA0};
    int at = 0;
    unsigned code = 0;
    EXPECT_FALSE(platform::NextCharacter(pair, 1, at, code));
}

struct CharacterCase {
    unsigned code;
    std::optional<char32_t> point;
};

// Where code page 932 and plain Shift_JIS part ways, the game's bytes mean the former.
TEST(ShiftJis, CharactersDecodeByWindowsCodePage)
{
    const CharacterCase cases[] = {
        {0x41, U'A'},           {0x5C, U'\\'},  // not a yen sign
        {0xB1, U'\uFF71'},                      // half-width katakana
        {0x82A0, U'\u3042'},                    // hiragana
        {0x8160, U'\uFF5E'},                    // Windows' wave dash, not U+301C
        {0x8740, U'\u2460'},                    // NEC's circled digits
        {0xFA40, U'\u2170'},                    // IBM's small roman numerals
        {0xEB40, std::nullopt},                 // no character there
        {0x80, std::nullopt},
    };
    for (const CharacterCase& item : cases) {
        EXPECT_EQ(platform::DecodeCharacter(item.code), item.point) << std::hex << item.code;
    }
}

TEST(ShiftJis, NamesDecodeToUtf8WholeOrNotAtAll)
{
    EXPECT_EQ(platform::DecodeToUtf8("\x7F\x81\x8B\x81\x98\xB1"),
              "\x7F\xC2\xB0\xC2\xA7\xEF\xBD\xB1");  // °§ｱ
    EXPECT_EQ(platform::DecodeToUtf8(""), "");
    EXPECT_EQ(platform::DecodeToUtf8("AB\x82"), std::nullopt);
    EXPECT_EQ(platform::DecodeToUtf8("A\x80"), std::nullopt);
}
}  // namespace
