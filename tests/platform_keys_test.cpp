// The key table every host shares: USB HID usage codes to the game's virtual keys.
#include <gtest/gtest.h>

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

}  // namespace
