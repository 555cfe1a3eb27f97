// Text drawing: the 8x16 bitmap font and GDI text.
#pragma once

#include "platform/win32.h"

// The frame-rate and score lines: each character an 8x16 glyph of row fontRow of STRINGS, keyed
// onto the back buffer left to right from (x, y) through BlitWithRetry. Relies on characters
// from 32 up. 0 when all were drawn; the first glyph refused ends the text with its code.
HRESULT DrawBitmapText(const char* text, int x, int y, int fontRow);
// The game-over lines: the Shift-JIS text in a font of the face, cell height and slant, the top
// of its cell at (x, y), only its strokes, in the display colour nearest `colour`, on the back
// buffer. The font is made and deleted on each call; nothing is drawn when the back buffer
// gives no DC (while it is lost, say).
void DrawGdiText(int x, int y, const char* text, COLORREF colour, int height, const char* face,
                 BYTE italic);
