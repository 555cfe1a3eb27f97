// Shift-JIS as the game's bytes mean it: Windows' code page 932, whichever table the platform has.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/shift_jis.h"

namespace {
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
    EXPECT_EQ(platform::DecodeToUtf8("A\x81\x98\x96\xBE"), "A\xC2\xA7\xE6\x98\x8E");  // A§明
    EXPECT_EQ(platform::DecodeToUtf8(""), "");
    EXPECT_EQ(platform::DecodeToUtf8("AB\x82"), std::nullopt);
    EXPECT_EQ(platform::DecodeToUtf8("A\x80"), std::nullopt);
}
}  // namespace
