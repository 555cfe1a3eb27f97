// Blitting, flipping and lost-surface recovery.
#pragma once

#include "platform/ddraw.h"

// The scenes' and the text's one drawing primitive: BltFast of sourceRect to (x, y), waiting out a
// busy surface. 0 when copied; when a surface was lost, RestoreSurfaces' answer (0 when they all
// came back) without copying again, so the frame goes without the piece; any other refusal as
// BltFast gave it.
HRESULT BlitWithRetry(IDirectDrawSurface7* dest, DWORD x, DWORD y, IDirectDrawSurface7* source,
                      RECT sourceRect, DWORD keyFlag);
// RunFrame, last: flips the back buffer onto the screen, waiting out a busy primary; a lost one
// is restored (the mode set again, as in RestoreSurfaces) and the frame is not shown.
void PresentFrame();
// BlitWithRetry: restores the primary with its back buffer and, when that worked, each sheet,
// reloading its bitmap; a restore refused for the wrong display mode while the program is in
// front sets the mode again (SetDisplayModeAgain) and is tried once more. The primary's code when
// it failed, else the last sheet's; the mode's code when it could not be set, after the fatal
// report.
HRESULT RestoreSurfaces();
