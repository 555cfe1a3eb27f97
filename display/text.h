// Text drawing: the 8x16 bitmap font and GDI text.
#pragma once

#include "platform/win32.h"

HRESULT DrawBitmapText(const char* text, int x, int y, int fontRow);
void DrawGdiText(int x, int y, const char* text, COLORREF colour, int height, const char* face,
                 BYTE italic);
