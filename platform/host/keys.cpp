// The key table: USB HID keyboard usage codes to virtual keys.
#include "platform/host/keys.h"

#include <cstddef>

#include "platform/user.h"

namespace {
// Runs of usage codes that map onto runs of virtual keys in the same order.
struct Run {
    int firstUsage;
    int lastUsage;
    int firstVirtualKey;
};
constexpr Run RUNS[] = {
    {0x04, 0x1D, 'A'},    // A..Z
    {0x1E, 0x26, '1'},    // 1..9; 0 comes after 9 on the keyboard page
    {0x3A, 0x45, VK_F1},  // F1..F12
};

struct Single {
    int usage;
    int virtualKey;
};
constexpr Single SINGLES[] = {
    {0x27, '0'},        {0x28, VK_RETURN}, {0x29, VK_ESCAPE}, {0x2A, VK_BACK},
    {0x2B, VK_TAB},     {0x2C, VK_SPACE},  {0x48, VK_PAUSE},  {0x4F, VK_RIGHT},
    {0x50, VK_LEFT},    {0x51, VK_DOWN},   {0x52, VK_UP},     {0x58, VK_RETURN},  // keypad Enter
    {0xE0, VK_CONTROL}, {0xE1, VK_SHIFT},  {0xE2, VK_MENU},  // left Ctrl, Shift, Alt
    {0xE4, VK_CONTROL}, {0xE5, VK_SHIFT},  {0xE6, VK_MENU},  // right Ctrl, Shift, Alt
};

constexpr int FIRST_LETTER_USAGE = 0x04;
constexpr int FIRST_DIGIT_USAGE = 0x1E;  // 1; 0 comes after 9
constexpr int ZERO_USAGE = 0x27;
constexpr int FIRST_FUNCTION_USAGE = 0x3A;
constexpr int FUNCTION_KEYS = 12;

// KeyboardEvent.code names of the keys that are neither letters, digits nor F1-F12.
struct BrowserCode {
    std::string_view code;
    int usage;
};
constexpr BrowserCode BROWSER_CODES[] = {
    {"Enter", 0x28},       {"Escape", 0x29},      {"Backspace", 0x2A}, {"Tab", 0x2B},
    {"Space", 0x2C},       {"PrintScreen", 0x46}, {"Pause", 0x48},     {"ArrowRight", 0x4F},
    {"ArrowLeft", 0x50},   {"ArrowDown", 0x51},   {"ArrowUp", 0x52},   {"NumpadEnter", 0x58},
    {"ControlLeft", 0xE0}, {"ShiftLeft", 0xE1},   {"AltLeft", 0xE2},   {"ControlRight", 0xE4},
    {"ShiftRight", 0xE5},  {"AltRight", 0xE6},
};

int LetterUsage(std::string_view key)
{
    if (key.size() != 1) {
        return 0;
    }
    const char letter = key[0];
    if (letter >= 'a' && letter <= 'z') {
        return FIRST_LETTER_USAGE + (letter - 'a');
    }
    if (letter >= 'A' && letter <= 'Z') {
        return FIRST_LETTER_USAGE + (letter - 'A');
    }
    return 0;
}

// "Digit0".."Digit9" and "F1".."F12".
int NumberedUsage(std::string_view code)
{
    constexpr std::string_view DIGIT = "Digit";
    if (code.size() == DIGIT.size() + 1 && code.starts_with(DIGIT)) {
        const char digit = code.back();
        if (digit == '0') {
            return ZERO_USAGE;
        }
        return digit >= '1' && digit <= '9' ? FIRST_DIGIT_USAGE + (digit - '1') : 0;
    }
    if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F') {
        int number = 0;
        for (const char c : code.substr(1)) {
            if (c < '0' || c > '9') {
                return 0;
            }
            number = number * 10 + (c - '0');
        }
        return number >= 1 && number <= FUNCTION_KEYS && code[1] != '0'
                   ? FIRST_FUNCTION_USAGE + (number - 1)
                   : 0;
    }
    return 0;
}
}  // namespace

namespace keys {
int VirtualKeyForUsage(int usage)
{
    for (const Run& run : RUNS) {
        if (usage >= run.firstUsage && usage <= run.lastUsage) {
            return run.firstVirtualKey + (usage - run.firstUsage);
        }
    }
    for (const Single& single : SINGLES) {
        if (single.usage == usage) {
            return single.virtualKey;
        }
    }
    return 0;
}

bool AnyUsageHeld(int virtualKey, std::span<const std::uint8_t> held)
{
    for (std::size_t usage = 0; usage < held.size(); ++usage) {
        if (held[usage] != 0 && VirtualKeyForUsage(static_cast<int>(usage)) == virtualKey) {
            return true;
        }
    }
    return false;
}

int UsageForBrowserKey(std::string_view code, std::string_view key)
{
    if (const int letter = LetterUsage(key); letter != 0) {
        return letter;
    }
    // A letter key whose layout prints no Latin letter on it still counts by its place.
    constexpr std::string_view KEY = "Key";
    if (code.size() == KEY.size() + 1 && code.starts_with(KEY)) {
        return LetterUsage(code.substr(KEY.size()));
    }
    if (const int numbered = NumberedUsage(code); numbered != 0) {
        return numbered;
    }
    for (const BrowserCode& entry : BROWSER_CODES) {
        if (entry.code == code) {
            return entry.usage;
        }
    }
    return 0;
}
}  // namespace keys
