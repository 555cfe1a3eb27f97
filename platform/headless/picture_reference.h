// The plain whole-picture conversion of the headless host, which the tests and the presentation
// benchmark hold the shown picture against (here, so that the game does not carry it).
#pragma once

#include <cstdint>

#include "platform/host/picture.h"
#include "platform/win32.h"

namespace platform {
// The presentation benchmark and the tests: writes the picture as XRGB8888 pixels with X = 0xFF,
// each source pixel a `scale` x `scale` block, to `dest`, whose rows are `destPitch` bytes apart.
// Relies on scale >= 1 and on dest holding width * scale by height * scale pixels.
void ConvertPicture(const Picture& picture, const PALETTEENTRY* palette, int scale,
                    std::uint32_t* dest, int destPitch);
}  // namespace platform
