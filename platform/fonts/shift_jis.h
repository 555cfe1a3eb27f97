// Shift-JIS text as the game writes it: where each character starts and ends, and its Unicode.
#pragma once

#include <optional>
#include <string>

#include "platform/win32.h"

namespace platform {
// TextOutA, through font.cpp: the next character code from `at` on (one byte, or lead byte << 8
// | trail byte), stepping over bytes that start no character. False at the end of the text.
bool NextCharacter(const BYTE* bytes, int length, int& at, unsigned& code);
// font.cpp, for each new character code: its Unicode, or nothing if it has none.
std::optional<char32_t> DecodeCharacter(unsigned code);
// font_faces.cpp, for a face name: the name in UTF-8, or nothing unless all of it decodes.
std::optional<std::string> DecodeToUtf8(const std::string& bytes);
}  // namespace platform
