// The CPU work of showing a frame: the 8-bit picture through its palette into 32-bit pixels.
#pragma once

#include <cstdint>

#include "platform/win32.h"

namespace platform {
constexpr int PICTURE_WIDTH = 640;
constexpr int PICTURE_HEIGHT = 480;

// PresentPicture of the SDL host, and its benchmark: writes the PICTURE_WIDTH x PICTURE_HEIGHT
// picture (rows `pitch` bytes apart) as XRGB8888 pixels with X = 0xFF, each source pixel a
// `scale` x `scale` block, to `dest`, whose rows are `destPitch` bytes apart. Relies on
// scale >= 1 and on dest holding PICTURE_WIDTH * scale by PICTURE_HEIGHT * scale pixels.
void ConvertPicture(const BYTE* pixels, int pitch, const PALETTEENTRY* palette, int scale,
                    std::uint32_t* dest, int destPitch);
}  // namespace platform
