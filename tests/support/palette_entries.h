// The palette entries the bitmap tests compare against: the 3-3-2 ramp the palette loader starts
// from, and entry equality.
#pragma once

#include "platform/win32.h"

namespace palette_entries {

// Entry `i` of the ramp: three bits of red, three of green, two of blue, no flags.
inline PALETTEENTRY Ramp(int i)
{
    return {static_cast<BYTE>(((i >> 5) & 7) * 255 / 7),
            static_cast<BYTE>(((i >> 2) & 7) * 255 / 7), static_cast<BYTE>((i & 3) * 255 / 3), 0};
}

inline bool Same(const PALETTEENTRY& a, const PALETTEENTRY& b)
{
    return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue &&
           a.peFlags == b.peFlags;
}

}  // namespace palette_entries
