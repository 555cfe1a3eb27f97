// Where the picture goes on a screen of any size: every host's rule, in full screen and in a
// window alike.
#pragma once

namespace layout {
// A rectangle on the screen, in its pixels.
struct Place {
    int x;
    int y;
    int width;
    int height;
};

// Each host, on a new screen or window size: the picture's place on a screenWidth x screenHeight
// screen, centred, the rest left as dark borders. Where the picture fits, it is scaled by the
// largest whole number that fits (at least 1), so every picture pixel is a square block of one
// size; on a smaller screen it is shrunk evenly to fit, its shape kept to the nearest pixel.
// Relies on all four sizes >= 1.
Place PlacePicture(int screenWidth, int screenHeight, int pictureWidth, int pictureHeight);

// PlacePicture, the picture's conversion (platform/host/picture.h) and the page's canvas: the whole
// number the picture is scaled by on a width x height screen, the largest that fits, or 0 where it
// does not fit and is shrunk. Given a place PlacePicture made, 0 means that place is a shrink.
// Relies on all four sizes >= 1.
int WholeScale(int width, int height, int pictureWidth, int pictureHeight);

// The largest place of the picture's shape on the screen, centred, whatever the scale. Relies on
// all four sizes >= 1.
Place FitPicture(int screenWidth, int screenHeight, int pictureWidth, int pictureHeight);

// The picture on a page, where the browser scales what the host draws.
struct PagePlace {
    Place place;
    // The whole scale the host draws the picture at before the browser scales it to `place`:
    // at whole pixels, the place's own, since a browser lays a box out in fractions of a CSS
    // pixel and would scale a smaller canvas by a hair more or less than the whole number.
    int drawnScale;
    // True when the browser scales by whole pixels, drawn sharp; else it scales smoothly.
    bool whole;
};

// The browser host, on each new size of the page in device pixels: the largest whole-pixel place
// (PlacePicture), drawn at that scale, unless it is less than two thirds as wide as the largest
// fit; then the fit, drawn at the next whole scale up and shrunk smoothly by the browser, which
// keeps the pixels even and blurs by less than one screen pixel. On a screen smaller than the
// picture, the shrink.
PagePlace PlaceOnPage(int screenWidth, int screenHeight, int pictureWidth, int pictureHeight);
}  // namespace layout
