// The pause every host shares: what the game is told as the key and the window system speak, the
// keys that pause, and the dimmed palette.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/standin/messages.h"
#include "platform/host/pausing.h"
#include "platform/user.h"

namespace {

using pausing::WindowChange;

// WA_INACTIVE is 0, so this value is the flag alone. It has to differ from INACTIVE, or the
// stories could not tell a minimise from a plain loss of focus.
constexpr WPARAM MINIMISED = WA_INACTIVE | platform::MINIMISED_FLAG;
constexpr WPARAM ACTIVE = WA_ACTIVE;
constexpr WPARAM INACTIVE = WA_INACTIVE;

// One thing that happens to the window (a change, or the pause key when none) and what the game
// must be told of it.
struct Step {
    std::optional<WindowChange> change;
    // Empty means the call must return nothing, which is a stronger demand than returning a repeat
    // of what the game last heard.
    std::optional<WPARAM> told;
};
constexpr std::optional<WindowChange> PAUSE_KEY = std::nullopt;
constexpr std::optional<WPARAM> NOTHING = std::nullopt;

// A story starts unpaused with the window up. Its order matters, because what a step must tell
// depends on the steps before it.
struct Story {
    const char* name;
    std::vector<Step> steps;
    // Checked against GameWaits once, after the last step; the steps in between are judged only by
    // what they tell.
    bool waitsAtEnd;
};

// The fourth story shows the two reasons to wait working together: the key tells MINIMISED, the
// real minimise adds nothing, the second key ends the pause but the window is still down, so only
// Restored tells ACTIVE. In the first story, likewise, losing focus after a minimise is not told a
// second time.
const std::vector<Story> STORIES = {
    {"unpaused, the window system's word goes to the game",
     {{WindowChange::FocusLost, INACTIVE},
      {WindowChange::FocusGained, ACTIVE},
      {WindowChange::Restored, NOTHING},
      {WindowChange::Minimised, MINIMISED},
      {WindowChange::FocusLost, NOTHING},
      {WindowChange::Restored, ACTIVE}},
     false},
    {"paused, only the key speaks, whatever the focus does",
     {{PAUSE_KEY, MINIMISED},
      {WindowChange::FocusLost, NOTHING},
      {WindowChange::FocusGained, NOTHING},
      {WindowChange::Restored, NOTHING},
      {PAUSE_KEY, ACTIVE},
      {WindowChange::FocusLost, INACTIVE}},
     false},
    {"minimised and restored while paused, the game stays paused",
     {{PAUSE_KEY, MINIMISED},
      {WindowChange::Minimised, NOTHING},
      {WindowChange::Restored, NOTHING},
      {PAUSE_KEY, ACTIVE}},
     false},
    {"going on while minimised waits for the restore",
     {{PAUSE_KEY, MINIMISED},
      {WindowChange::Minimised, NOTHING},
      {PAUSE_KEY, NOTHING},
      {WindowChange::Restored, ACTIVE}},
     false},
    {"paused while minimised, going on after the restore",
     {{WindowChange::Minimised, MINIMISED},
      {PAUSE_KEY, NOTHING},
      {WindowChange::FocusGained, NOTHING},
      {PAUSE_KEY, ACTIVE}},
     false},
    {"the game waits while paused",
     {{PAUSE_KEY, MINIMISED}, {WindowChange::FocusGained, NOTHING}},
     true},
    {"the game waits while minimised",
     {{PAUSE_KEY, MINIMISED}, {WindowChange::Minimised, NOTHING}, {PAUSE_KEY, NOTHING}},
     true},
};

TEST(Pausing, TellsTheGameWhatAMinimiseWouldAndNothingMoreWhilePaused)
{
    for (const Story& story : STORIES) {
        SCOPED_TRACE(story.name);
        // A fresh state for each story, so a pause left open at the end of one cannot colour the
        // next.
        pausing::State state;
        for (std::size_t i = 0; i < story.steps.size(); ++i) {
            const Step& step = story.steps[i];
            const std::optional<WPARAM> told = step.change
                                                   ? pausing::NoteWindowChange(state, *step.change)
                                                   : pausing::TogglePause(state);
            EXPECT_EQ(told, step.told) << "step " << i;
        }
        EXPECT_EQ(pausing::GameWaits(state), story.waitsAtEnd);
    }
}

TEST(Pausing, PauseAndPAreTheKeys)
{
    // A letter's virtual-key code is its capital's ASCII code, so 'P' stands for the key itself,
    // shifted or not.
    EXPECT_TRUE(pausing::IsPauseKey(VK_PAUSE));
    EXPECT_TRUE(pausing::IsPauseKey('P'));
    // 'p' is F1's code; Escape and F12 quit, paused or not.
    for (int other :
         {int{'O'}, int{'Q'}, int{'p'}, VK_ESCAPE, VK_F12, VK_SPACE, VK_MENU, VK_PAUSE + 1}) {
        EXPECT_FALSE(pausing::IsPauseKey(other)) << other;
    }
}

TEST(Pausing, DimsEveryEntryByTheFactorAndKeepsItsFlags)
{
    PALETTEENTRY palette[platform::PALETTE_ENTRIES];
    for (int i = 0; i < platform::PALETTE_ENTRIES; ++i) {
        // Red rises, green falls, blue rises at half the rate and the flags cycle through 0, 1 and
        // 2, so a swapped channel or a dimmed flag shows.
        palette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i / 2),
                      static_cast<BYTE>(i % 3)};
    }
    const auto dimmed = pausing::DimPalette(palette);
    for (int i = 0; i < platform::PALETTE_ENTRIES; ++i) {
        // Multiplies before dividing: in integers the fraction taken first would be 0 for a factor
        // below one. The result is rounded down.
        const auto dim = [](int channel) {
            return channel * pausing::DIM_NUMERATOR / pausing::DIM_DENOMINATOR;
        };
        EXPECT_EQ(dimmed[i].peRed, dim(i)) << i;
        EXPECT_EQ(dimmed[i].peGreen, dim(255 - i)) << i;
        EXPECT_EQ(dimmed[i].peBlue, dim(i / 2)) << i;
        EXPECT_EQ(dimmed[i].peFlags, i % 3) << i;
    }
    // The loop above takes the factor from the header and would follow it anywhere; these numbers
    // pin it. 255 becomes 102, two fifths, and 1 rounds down to 0.
    EXPECT_EQ(dimmed[255].peRed, 102);
    EXPECT_EQ(dimmed[0].peGreen, 102);
    EXPECT_EQ(dimmed[1].peRed, 0);
}

}  // namespace
