// The title scene: the lettering and the prompt over a dark fill, waiting for Space.
#pragma once

#include "platform/user.h"

extern RECT titleLogoRect;
extern RECT titlePromptRect;

void StartTitle(HWND window);
void RunTitle(HWND window);
// Writes the Space entry of the table; always 1.
int PollTitleKeys(HWND window, BYTE* keyTable);
