// The key table every host shares: USB HID usage codes to the game's virtual keys.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "platform/host/keys.h"
#include "platform/user.h"

namespace {

struct KeyCase {
    int usage;
    int virtualKey;
};

// Both ends of each run, every single key, the left and right modifiers, and the codes just
// outside them, so that an end moved by one or a key put on its neighbour shows.
constexpr KeyCase CASES[] = {
    {0x04, 'A'},
    {0x05, 'B'},
    {0x1D, 'Z'},
    {0x1E, '1'},
    {0x26, '9'},
    {0x27, '0'},
    {0x28, VK_RETURN},
    {0x58, VK_RETURN},
    {0x29, VK_ESCAPE},
    {0x2A, VK_BACK},
    {0x2B, VK_TAB},
    {0x2C, VK_SPACE},
    {0x48, VK_PAUSE},
    {0x3A, VK_F1},
    {0x45, VK_F12},
    {0x4F, VK_RIGHT},
    {0x50, VK_LEFT},
    {0x51, VK_DOWN},
    {0x52, VK_UP},
    {0xE0, VK_CONTROL},
    {0xE4, VK_CONTROL},
    {0xE1, VK_SHIFT},
    {0xE5, VK_SHIFT},
    {0xE2, VK_MENU},
    {0xE6, VK_MENU},
    // Nothing the game has a code for.
    {0x00, 0},
    {0x03, 0},
    {0x2D, 0},
    {0x39, 0},
    {0x46, 0},
    {0x47, 0},
    {0x49, 0},
    {0x53, 0},
    {0x57, 0},
    {0x59, 0},
    {0xE3, 0},
    {0xE7, 0},
    {0x68, 0},
    {-1, 0},
    {0x104, 0},
};

TEST(KeyTable, MapsEachUsageCodeToItsVirtualKey)
{
    for (const KeyCase& key : CASES) {
        EXPECT_EQ(keys::VirtualKeyForUsage(key.usage), key.virtualKey)
            << "usage 0x" << std::hex << key.usage;
    }
}

TEST(KeyTable, PrintScreenIsTheHostsOwn)
{
    EXPECT_EQ(keys::PRINT_SCREEN_USAGE, 0x46);
    EXPECT_EQ(keys::VirtualKeyForUsage(keys::PRINT_SCREEN_USAGE), 0);
}

TEST(KeyTable, AnyUsageHeldFindsEveryUsageOfTheKey)
{
    std::array<std::uint8_t, 256> held = {};
    EXPECT_FALSE(keys::AnyUsageHeld(VK_RETURN, held));
    held[0x58] = 1;  // keypad Enter alone
    EXPECT_TRUE(keys::AnyUsageHeld(VK_RETURN, held));
    EXPECT_FALSE(keys::AnyUsageHeld(VK_SPACE, held));
    held[0x58] = 0;
    held[0xE4] = 1;  // right Ctrl, the last usage of its key
    EXPECT_TRUE(keys::AnyUsageHeld(VK_CONTROL, held));
    EXPECT_FALSE(keys::AnyUsageHeld(VK_SHIFT, held));
    // A table shorter than the usages asks only what it has.
    EXPECT_FALSE(keys::AnyUsageHeld(VK_CONTROL, std::span(held).first(0xE4)));
}

struct BrowserKeyCase {
    const char* code;
    const char* key;
    int usage;
};

// Letters by the letter printed on the key (AZERTY's A sits at KeyQ and its M at Semicolon, a
// Cyrillic layout prints none), everything else by its place, each end of the numbered runs and
// what lies past them.
constexpr BrowserKeyCase BROWSER_CASES[] = {
    {"KeyF", "f", 0x09},        {"KeyF", "F", 0x09},
    {"KeyQ", "a", 0x04},        {"KeyA", "q", 0x14},
    {"KeyZ", "y", 0x1C},        {"KeyP", "\u0437", 0x13},
    {"KeyZ", "Dead", 0x1D},     {"Digit1", "&", 0x1E},
    {"Digit9", "9", 0x26},      {"Digit0", "0", 0x27},
    {"F1", "F1", 0x3A},         {"F12", "F12", 0x45},
    {"F13", "F13", 0},          {"F0", "F0", 0},
    {"F01", "F1", 0},           {"Space", " ", 0x2C},
    {"Enter", "Enter", 0x28},   {"NumpadEnter", "Enter", 0x58},
    {"Escape", "Escape", 0x29}, {"Backspace", "Backspace", 0x2A},
    {"Semicolon", "m", 0x10},   {"Tab", "Tab", 0x2B},
    {"PrintScreen", "", 0x46},  {"Pause", "Pause", 0x48},
    {"ArrowRight", "", 0x4F},   {"ArrowLeft", "", 0x50},
    {"ArrowDown", "", 0x51},    {"ArrowUp", "", 0x52},
    {"ControlLeft", "", 0xE0},  {"ShiftLeft", "", 0xE1},
    {"AltLeft", "", 0xE2},      {"ControlRight", "", 0xE4},
    {"ShiftRight", "", 0xE5},   {"AltRight", "", 0xE6},
    {"KeyAA", "", 0},           {"Key", "", 0},
    {"Digit", "", 0},           {"Minus", "-", 0},
    {"MetaLeft", "Meta", 0},    {"", "", 0},
};

TEST(KeyTable, MapsEachBrowserKeyToItsUsage)
{
    for (const BrowserKeyCase& key : BROWSER_CASES) {
        EXPECT_EQ(keys::UsageForBrowserKey(key.code, key.key), key.usage)
            << key.code << " / " << key.key;
    }
}

}  // namespace
