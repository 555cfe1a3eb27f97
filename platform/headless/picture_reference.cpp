// The plain whole-picture conversion that the tests and the presentation benchmark compare with.
#include "platform/headless/picture_reference.h"

#include "platform/host/picture_rows.h"

namespace platform {
void ConvertPicture(const Picture& picture, const PALETTEENTRY* palette, int scale,
                    std::uint32_t* dest, int destPitch)
{
    ConvertBand(picture.pixels, picture.pitch, BuildTable(palette), scale,
                WholePicture(picture.width, picture.height), dest, destPitch);
}
}  // namespace platform
