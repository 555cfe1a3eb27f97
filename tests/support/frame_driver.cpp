// Helpers for the game's own tests: the game's state back to program start, and whole runs of
// the program driven from the loop's idle turns.
#include "tests/support/frame_driver.h"

#include <gtest/gtest.h>

#include <optional>

#include "app/frame.h"
#include "app/main_window.h"
#include "display/display.h"
#include "game/game_state.h"
#include "game/random.h"
#include "game/scene.h"
#include "game/title.h"
#include "platform/kernel.h"
#include "platform/headless/test_controls.h"
#include "tests/support/headless_game.h"

namespace frames {
// Returns the game to its starting state, runs WinMain under a test's control and compares shown
// pixels with their sources. RunProgram releases the display objects, resets the platform and then
// the game, and from there the test acts only through its callbacks. The pixel helpers read the
// picture, surfaces and palette as they stand at the call, so they belong in an idle turn or an
// open display test.
void ResetGameState()
{
    ResetPlayState();
    ResetTitleState();
    ResetSceneState();
    ResetRandomState();
    ResetFrameRateState();
    ResetWindowState();
}

// `prepare` runs after the resets, so what it sets up survives them, but the idle callback and
// turn limit are set after it and replace its own. The result is -1 when the limit stops the run.
int RunProgram(const IdleTurn& onIdle, const std::function<void()>& prepare, int turnLimit)
{
    ReleaseDisplayObjects();
    testing_controls::ResetPlatform();
    ResetGameState();
    if (prepare) {
        prepare();
    }
    int turn = 0;
    testing_controls::SetIdleCallback([&] { onIdle(turn++); });
    testing_controls::SetTurnLimit(turnLimit);
    int exitCode = -1;
    // WinMain takes a writable string, which a literal is not.
    char noCommandLine[] = "";
    try {
        exitCode = WinMain(GetModuleHandleA(nullptr), nullptr, noCommandLine, SW_SHOWNORMAL);
    } catch (const testing_controls::TurnLimitReached&) {
        ADD_FAILURE() << "the program was still running after " << turnLimit << " turns";
    }
    testing_controls::SetTurnLimit(0);
    // The callback refers to this call's local variables and must not outlive it.
    testing_controls::SetIdleCallback(nullptr);
    return exitCode;
}

int KeyedCopyMismatches(const IDirectDrawSurface7* sheet, const RECT& source, int x, int y,
                        const ScreenIndex& under)
{
    // Without a source key each pixel must match the sheet. The right and bottom edges of `source`
    // are excluded.
    const std::optional<DWORD> key = testing_controls::SourceKey(sheet);
    int mismatches = 0;
    for (int row = source.top; row < source.bottom; ++row) {
        for (int column = source.left; column < source.right; ++column) {
            int screenX = x + column - source.left;
            int screenY = y + row - source.top;
            int sheetIndex = headless::SurfaceIndex(sheet, column, row);
            bool keyed = key && static_cast<DWORD>(sheetIndex) == *key;
            int expected = keyed ? under(screenX, screenY) : sheetIndex;
            mismatches += headless::ShownIndex(screenX, screenY) == expected ? 0 : 1;
        }
    }
    return mismatches;
}

int BackgroundIndex(int x, int y)
{
    return headless::SurfaceIndex(backImageSurface, x, y);
}

int NearestShownIndex(COLORREF colour)
{
    const PALETTEENTRY* entries = testing_controls::ShownPalette();
    int best = -1;
    int bestDistance = 0;
    for (int index = 0; index < 256; ++index) {
        int red = entries[index].peRed - GetRValue(colour);
        int green = entries[index].peGreen - GetGValue(colour);
        int blue = entries[index].peBlue - GetBValue(colour);
        int distance = red * red + green * green + blue * blue;
        // The strict comparison lets the lowest index win a tie.
        if (best < 0 || distance < bestDistance) {
            best = index;
            bestDistance = distance;
        }
    }
    return best;
}
}  // namespace frames
