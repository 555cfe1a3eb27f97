// The title scene: the lettering and the prompt over a dark fill, waiting for Space.
#pragma once

#include "platform/user.h"

extern RECT titleLogoRect;
extern RECT titlePromptRect;

// The tests call it to start a whole-program run afresh; nothing in the game does. Defined here,
// so that only a test's binary holds it. Both rectangles empty, as before the first title.
inline void ResetTitleState()
{
    titleLogoRect = RECT{};
    titlePromptRect = RECT{};
}

// RunFrame, on the frame the scene code asks for the title, just before that frame's RunTitle:
// the two rectangles, and the generator seeded with the clock.
void StartTitle(HWND window);
// RunFrame, once a frame while the title shows: draws it and starts a game on Space. Relies on
// the display set up.
void RunTitle(HWND window);
// RunTitle, after both blits: writes the Space entry of the table; always 1.
int PollTitleKeys(HWND window, BYTE* keyTable);
