// The pad mapping every host feeds: which keys a pad's state holds, with the stick's dead zone,
// the message a button's press and release queue, and the messages of pads read slot by slot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/test_controls.h"
#include "platform/host/gamepads.h"

namespace {

using gamepads::Button;
using gamepads::PadState;

constexpr int KEYS[] = {VK_LEFT, VK_RIGHT, VK_SPACE, VK_ESCAPE};

std::string HeldKeys(const PadState& pad)
{
    std::string held;
    for (int key : KEYS) {
        if (!gamepads::Holds(pad, key)) continue;
        held += held.empty() ? "" : " ";
        held += key == VK_LEFT    ? "Left"
                : key == VK_RIGHT ? "Right"
                : key == VK_SPACE ? "Space"
                                  : "Escape";
    }
    return held;
}

PadState Stick(float x)
{
    PadState pad{};
    pad.stickX = x;
    return pad;
}

PadState Pressing(Button button)
{
    PadState pad{};
    pad.held[static_cast<int>(button)] = true;
    return pad;
}

// A quarter of the travel is the dead zone: the stick moves past it, between a quarter and a
// third, and not short of it, between a fifth and a quarter.
TEST(GamepadMapping, TheStickMovesPastItsDeadZoneOnly)
{
    struct Case {
        float x;
        const char* held;
    };
    for (const Case& c : {Case{-1.0f, "Left"}, Case{1.0f, "Right"}, Case{-0.3f, "Left"},
                          Case{0.3f, "Right"}, Case{-0.22f, ""}, Case{0.22f, ""}, Case{0.0f, ""}})
        EXPECT_EQ(HeldKeys(Stick(c.x)), c.held) << "stick at " << c.x;
}

TEST(GamepadMapping, EachButtonHoldsItsKeyAlone)
{
    struct Case {
        Button button;
        const char* held;
    };
    for (const Case& c :
         {Case{Button::DpadLeft, "Left"}, Case{Button::DpadRight, "Right"},
          Case{Button::A, "Space"}, Case{Button::Start, "Space"}, Case{Button::Back, "Escape"}})
        EXPECT_EQ(HeldKeys(Pressing(c.button)), c.held) << static_cast<int>(c.button);
    PadState both = Pressing(Button::DpadLeft);
    both.held[static_cast<int>(Button::A)] = true;
    EXPECT_EQ(HeldKeys(both), "Left Space");
}

// Back quits as Escape does, at the press: the press is the key's down message.
TEST(GamepadMapping, APressQueuesKeyDownAndAReleaseKeyUp)
{
    struct Case {
        Button button;
        WPARAM key;
    };
    for (const Case& c :
         {Case{Button::Back, VK_ESCAPE}, Case{Button::A, VK_SPACE}, Case{Button::Start, VK_SPACE},
          Case{Button::DpadLeft, VK_LEFT}, Case{Button::DpadRight, VK_RIGHT}}) {
        const gamepads::KeyMessage press = gamepads::MessageFor(c.button, true);
        const gamepads::KeyMessage release = gamepads::MessageFor(c.button, false);
        EXPECT_EQ(press.message, static_cast<UINT>(WM_KEYDOWN)) << static_cast<int>(c.button);
        EXPECT_EQ(release.message, static_cast<UINT>(WM_KEYUP)) << static_cast<int>(c.button);
        EXPECT_EQ(press.virtualKey, c.key) << static_cast<int>(c.button);
        EXPECT_EQ(release.virtualKey, c.key) << static_cast<int>(c.button);
    }
}

// The key messages the queue holds, in order, as "down Space" or "up Left".
std::vector<std::string> QueuedKeys()
{
    std::vector<std::string> keys;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE) &&
           GetMessageA(&message, nullptr, 0, 0)) {
        const std::string name = message.wParam == VK_SPACE    ? "Space"
                                 : message.wParam == VK_LEFT   ? "Left"
                                 : message.wParam == VK_ESCAPE ? "Escape"
                                                               : std::to_string(message.wParam);
        keys.push_back((message.message == WM_KEYDOWN ? "down " : "up ") + name);
    }
    return keys;
}

class PadSlots : public testing::Test {
protected:
    void SetUp() override
    {
        testing_controls::ResetPlatform();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "TORVAK";
        ASSERT_NE(RegisterClassA(&windowClass), 0);
        ASSERT_NE(CreateWindowExA(0, "TORVAK", "TORVAK", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480,
                                  nullptr, nullptr, nullptr, nullptr),
                  nullptr);
    }
    void TearDown() override { testing_controls::ResetPlatform(); }
};

// Each slot is compared with itself: a second pad pressing what the first holds is a press, the
// first letting go while the second holds is a release, and a pad gone is all its buttons let go.
TEST_F(PadSlots, EachSlotsChangesAreItsOwnKeyMessages)
{
    struct Look {
        std::vector<PadState> pads;
        std::vector<std::string> queued;
    };
    PadState a = Pressing(Button::A);
    PadState aAndLeft = a;
    aAndLeft.held[static_cast<int>(Button::DpadLeft)] = true;
    const Look looks[] = {
        {{PadState{}, PadState{}}, {}},
        {{a, PadState{}}, {"down Space"}},
        {{a, PadState{}}, {}},
        {{a, a}, {"down Space"}},
        {{PadState{}, aAndLeft}, {"up Space", "down Left"}},
        {{PadState{}, aAndLeft, Pressing(Button::Back)}, {"down Escape"}},
        {{}, {"up Left", "up Space", "up Escape"}},
        // The stick holds a key but is no button: it queues nothing.
        {{Stick(-1.0f)}, {}},
    };
    gamepads::PadSlots last = {};
    int index = 0;
    for (const Look& look : looks) {
        gamepads::QueueButtonChanges(last, look.pads);
        EXPECT_EQ(QueuedKeys(), look.queued) << "look " << index;
        ++index;
    }
}

}  // namespace
