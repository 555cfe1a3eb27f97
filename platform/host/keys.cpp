// The key table: USB HID keyboard usage codes to virtual keys.
#include "platform/host/keys.h"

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
}  // namespace keys
