// The title scene: its start, its frame and its key poll.
#include "game/title.h"

#include "display/blit.h"
#include "display/display.h"
#include "game/game_state.h"
#include "game/random.h"
#include "game/scene.h"

RECT titleLogoRect = {};
RECT titlePromptRect = {};

namespace {
constexpr RECT TITLE_LOGO_RECT{0, 0, 640, 100};
constexpr RECT TITLE_PROMPT_RECT{0, 100, 640, 135};
// A palette index: a near-black dark blue in the display palette.
constexpr DWORD TITLE_FILL_INDEX = 128;
constexpr DWORD LOGO_X = 0;
constexpr DWORD LOGO_Y = 100;
constexpr DWORD PROMPT_X = 0;
constexpr DWORD PROMPT_Y = 350;

void FillBackBuffer()
{
    DDBLTFX effects = {};
    effects.dwSize = sizeof effects;
    effects.dwFillColor = TITLE_FILL_INDEX;
    backBuffer->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &effects);
}
}  // namespace

void StartTitle(HWND)
{
    titleLogoRect = TITLE_LOGO_RECT;
    titlePromptRect = TITLE_PROMPT_RECT;
    scene = SCENE_TITLE;
    // Nothing draws while the title runs: the next game's first enemy is this seed's first draw.
    SeedRandom(now);
}

// A failed blit skips the rest, the key poll included: Space is not looked at in that frame.
void RunTitle(HWND window)
{
    FillBackBuffer();
    if (BlitWithRetry(backBuffer, LOGO_X, LOGO_Y, titleSurface, titleLogoRect,
                      DDBLTFAST_SRCCOLORKEY) != 0) {
        return;
    }
    if (BlitWithRetry(backBuffer, PROMPT_X, PROMPT_Y, titleSurface, titlePromptRect,
                      DDBLTFAST_SRCCOLORKEY) != 0) {
        return;
    }
    BYTE titleKeys[KEY_TABLE_SIZE];
    PollTitleKeys(window, titleKeys);
    if (titleKeys[VK_SPACE] != 0) {
        scene = SCENE_PLAY_INIT;
    }
}

int PollTitleKeys(HWND, BYTE* keyTable)
{
    keyTable[VK_SPACE] = (GetAsyncKeyState(VK_SPACE) & KEY_DOWN_BIT) != 0 ? 1 : 0;
    return 1;
}
