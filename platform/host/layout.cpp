// The picture's place on the screen: whole-pixel scaling, centred, or an even shrink below its
// own size.
#include "platform/host/layout.h"

#include <algorithm>

namespace {
// Whole pixels are kept while they fill at least this share of the width a fit would.
constexpr int WHOLE_SHARE_NUMERATOR = 2;
constexpr int WHOLE_SHARE_DENOMINATOR = 3;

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
    return FitPicture(screenWidth, screenHeight, pictureWidth, pictureHeight);
}

Place FitPicture(int screenWidth, int screenHeight, int pictureWidth, int pictureHeight)
{
    // The side that runs out first sets the one factor for both.
    if (screenWidth * pictureHeight <= screenHeight * pictureWidth) {
        return Centred(screenWidth, screenHeight, screenWidth,
                       std::max(1, screenWidth * pictureHeight / pictureWidth));
    }
    return Centred(screenWidth, screenHeight,
                   std::max(1, screenHeight * pictureWidth / pictureHeight), screenHeight);
}

PagePlace PlaceOnPage(int screenWidth, int screenHeight, int pictureWidth, int pictureHeight)
{
    const Place whole = PlacePicture(screenWidth, screenHeight, pictureWidth, pictureHeight);
    if (whole.width < pictureWidth) {
        return {whole, 1, false};
    }
    const Place fit = FitPicture(screenWidth, screenHeight, pictureWidth, pictureHeight);
    if (whole.width * WHOLE_SHARE_DENOMINATOR >= fit.width * WHOLE_SHARE_NUMERATOR) {
        return {whole, whole.width / pictureWidth, true};
    }
    return {fit, (fit.width + pictureWidth - 1) / pictureWidth, false};
}
}  // namespace layout
