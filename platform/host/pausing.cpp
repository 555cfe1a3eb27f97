// The pause key, the game's view of its window's state, and the paused picture's palette.
#include "platform/host/pausing.h"

#include "platform/standin/messages.h"
#include "platform/user.h"

namespace pausing {
namespace {
// Two flags, minimised and paused, decide which WM_ACTIVATE wParam the game gets. Window changes
// and the pause key both update them and return a value only when the game should hear one.
// GameWaits is true while either flag is set, and DimPalette darkens a copy of the palette for the
// picture shown meanwhile.
constexpr WPARAM MINIMISED = WA_INACTIVE | platform::MINIMISED_FLAG;

BYTE Dim(BYTE channel)
{
    // The product is worked out as an int, so it cannot overflow a byte: 255 gives 510, then 102.
    return static_cast<BYTE>(channel * DIM_NUMERATOR / DIM_DENOMINATOR);
}
}  // namespace

bool IsPauseKey(int virtualKey)
{
    return virtualKey == VK_PAUSE || virtualKey == 'P';
}

// While paused the game was told it is minimised; it hears nothing more until the key.
std::optional<WPARAM> NoteWindowChange(State& state, WindowChange change)
{
    std::optional<WPARAM> told;
    switch (change) {
        case WindowChange::Minimised:
            state.minimised = true;
            told = MINIMISED;
            break;
        case WindowChange::Restored:
            if (!state.minimised) {
                return std::nullopt;
            }
            state.minimised = false;
            told = WA_ACTIVE;
            break;
        case WindowChange::FocusGained:
            state.minimised = false;
            told = WA_ACTIVE;
            break;
        case WindowChange::FocusLost:
            if (state.minimised) {
                return std::nullopt;
            }
            told = WA_INACTIVE;
            break;
    }
    // The minimised flag is kept up to date even while paused, so that TogglePause answers for the
    // window's present state.
    return state.paused ? std::nullopt : told;
}

std::optional<WPARAM> TogglePause(State& state)
{
    state.paused = !state.paused;
    // The game has been told already; if this press ends the pause, the later restore sends
    // WA_ACTIVE.
    if (state.minimised) {
        return std::nullopt;
    }
    return state.paused ? MINIMISED : WA_ACTIVE;
}

bool GameWaits(const State& state)
{
    return state.minimised || state.paused;
}

std::array<PALETTEENTRY, platform::PALETTE_ENTRIES> DimPalette(const PALETTEENTRY* palette)
{
    std::array<PALETTEENTRY, platform::PALETTE_ENTRIES> dimmed;
    for (int i = 0; i < platform::PALETTE_ENTRIES; ++i) {
        dimmed[i] = {Dim(palette[i].peRed), Dim(palette[i].peGreen), Dim(palette[i].peBlue),
                     palette[i].peFlags};
    }
    return dimmed;
}
}  // namespace pausing
