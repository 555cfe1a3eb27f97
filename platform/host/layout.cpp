// The picture's place on the screen: whole-pixel scaling, centred, or an even shrink below its
// own size.
#include "platform/host/layout.h"

#include <algorithm>

namespace {
layout::Place Centred(int screenWidth, int screenHeight, int width, int height)
{
    return {(screenWidth - width) / 2, (screenHeight - height) / 2, width, height};
}
}  // namespace

namespace layout {
int WholeScale(int width, int height, int pictureWidth, int pictureHeight)
{
    return std::min(width / pictureWidth, height / pictureHeight);
}

Place PlacePicture(int screenWidth, int screenHeight, int pictureWidth, int pictureHeight)
{
    const int scale = WholeScale(screenWidth, screenHeight, pictureWidth, pictureHeight);
    if (scale >= 1) {
        return Centred(screenWidth, screenHeight, pictureWidth * scale, pictureHeight * scale);
    }
    // The side that runs out first sets the one factor for both.
    if (screenWidth * pictureHeight <= screenHeight * pictureWidth) {
        return Centred(screenWidth, screenHeight, screenWidth,
                       std::max(1, screenWidth * pictureHeight / pictureWidth));
    }
    return Centred(screenWidth, screenHeight,
                   std::max(1, screenHeight * pictureWidth / pictureHeight), screenHeight);
}
}  // namespace layout
