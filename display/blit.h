// Blitting, flipping and lost-surface recovery.
#pragma once

#include "platform/ddraw.h"

// The one drawing primitive: 0 when copied, and also when the surfaces had to be restored.
HRESULT BlitWithRetry(IDirectDrawSurface7* dest, DWORD x, DWORD y, IDirectDrawSurface7* source,
                      RECT sourceRect, DWORD keyFlag);
void PresentFrame();
HRESULT RestoreSurfaces();
