// Text drawn in one palette index onto 8-bit pixels: TextOutA's painting, apart from its device
// context, and the game's text made ready before its first frame.
#pragma once

#include "platform/fonts/faces.h"
#include "platform/win32.h"

namespace platform {
// Where text goes: width x height pixels in rows `pitch` bytes apart, written in one index.
struct TextTarget {
    BYTE* pixels;
    int width;
    int height;
    int pitch;
    BYTE colourIndex;
};

// TextOutA, and the headless host's DrawFontText: Shift-JIS text in the face with the top of its
// cell at y, clipped to the target. Relies on `text` holding `length` bytes.
void DrawFaceText(FontFace& face, const TextTarget& target, int x, int y, const char* text,
                  int length);
// DirectDrawCreateEx, once at the display's set-up: the platform's fonts started, and the faces
// and glyphs of every text the game draws made, as that takes longer than a frame (far longer
// under emulation); its first game-over frame then only paints them.
void PrepareGameText();
// TextOutA, and the headless host's DrawFontText: what a font draws with, its own face or the
// default one (null when neither can be opened).
FontFace* FaceToDraw(const Font* font);
}  // namespace platform
