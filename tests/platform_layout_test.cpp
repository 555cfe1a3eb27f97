// The picture's place on screens of many sizes: whole-pixel scaling, centred, or an even shrink
// below the picture's own size.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/host/layout.h"

namespace {

constexpr int PICTURE_WIDTH = 640;
constexpr int PICTURE_HEIGHT = 480;

struct LayoutCase {
    int screenWidth;
    int screenHeight;
    layout::Place place;
};

constexpr LayoutCase CASES[] = {
    // Exactly the picture, and whole multiples of it.
    {640, 480, {0, 0, 640, 480}},
    {1280, 960, {0, 0, 1280, 960}},
    {1920, 1440, {0, 0, 1920, 1440}},
    // Whole pixels with borders: the fraction left over is border, never a stretch.
    {700, 500, {30, 10, 640, 480}},
    {1000, 900, {180, 210, 640, 480}},
    {1280, 1024, {0, 32, 1280, 960}},
    {1920, 1080, {320, 60, 1280, 960}},
    {2560, 1440, {320, 0, 1920, 1440}},
    {3840, 2160, {640, 120, 2560, 1920}},
    // Wide or tall: the short side sets the scale.
    {4000, 480, {1680, 0, 640, 480}},
    {640, 3000, {0, 1260, 640, 480}},
    {1279, 959, {319, 239, 640, 480}},
    // Below the picture's size: one factor for both sides, to the nearest pixel of 4:3.
    {600, 400, {33, 0, 533, 400}},
    {320, 240, {0, 0, 320, 240}},
    {639, 480, {0, 0, 639, 479}},
    {640, 479, {1, 0, 638, 479}},
    {800, 300, {200, 0, 400, 300}},
    {300, 800, {0, 287, 300, 225}},
    {1, 1, {0, 0, 1, 1}},
};

TEST(PictureLayout, PlacesThePictureOnScreensOfManySizes)
{
    for (const LayoutCase& each : CASES) {
        const layout::Place place = layout::PlacePicture(each.screenWidth, each.screenHeight,
                                                         PICTURE_WIDTH, PICTURE_HEIGHT);
        SCOPED_TRACE(testing::Message() << each.screenWidth << "x" << each.screenHeight);
        EXPECT_EQ(place.x, each.place.x);
        EXPECT_EQ(place.y, each.place.y);
        EXPECT_EQ(place.width, each.place.width);
        EXPECT_EQ(place.height, each.place.height);
    }
}

// Every size from tiny to large: inside the screen, centred to the pixel, touching it on one
// side, 4:3 within a pixel, and a whole multiple of the picture wherever one fits, by the scale
// WholeScale gives for the screen and for the place alike.
TEST(PictureLayout, FitsCentresAndKeepsTheShapeAtEverySize)
{
    constexpr int STEP = 7;
    constexpr int LARGEST = 2600;
    for (int width = 1; width < LARGEST; width += STEP) {
        for (int height = 1; height < LARGEST; height += STEP) {
            const layout::Place place =
                layout::PlacePicture(width, height, PICTURE_WIDTH, PICTURE_HEIGHT);
            SCOPED_TRACE(testing::Message() << width << "x" << height);
            ASSERT_GE(place.width, 1);
            ASSERT_GE(place.height, 1);
            ASSERT_GE(place.x, 0);
            ASSERT_GE(place.y, 0);
            ASSERT_LE(place.x + place.width, width);
            ASSERT_LE(place.y + place.height, height);
            ASSERT_LE(std::abs(2 * place.x + place.width - width), 1);
            ASSERT_LE(std::abs(2 * place.y + place.height - height), 1);
            const int scale = std::min(width / PICTURE_WIDTH, height / PICTURE_HEIGHT);
            ASSERT_EQ(layout::WholeScale(width, height, PICTURE_WIDTH, PICTURE_HEIGHT), scale);
            // The place's own size tells its scale again: a shrink is 0, as the conversion asks.
            ASSERT_EQ(layout::WholeScale(place.width, place.height, PICTURE_WIDTH, PICTURE_HEIGHT),
                      scale);
            if (scale >= 1) {
                ASSERT_EQ(place.width, PICTURE_WIDTH * scale);
                ASSERT_EQ(place.height, PICTURE_HEIGHT * scale);
                continue;
            }
            ASSERT_TRUE(place.width == width || place.height == height);
            // width / height against 4 / 3, within one pixel of the other side.
            ASSERT_LE(std::abs(place.width * PICTURE_HEIGHT - place.height * PICTURE_WIDTH),
                      std::max(PICTURE_WIDTH, PICTURE_HEIGHT));
        }
    }
}

struct PageCase {
    int width, height;
    layout::Place place;
    int drawnScale;
    bool whole;
};

// Phones at three device pixels a CSS pixel in portrait and landscape, a maximised desktop
// window, a ratio change alone (1000x700 CSS pixels at 1.25 and 1.5), both sides of two thirds,
// and a screen smaller than the picture.
constexpr PageCase PAGE_CASES[] = {
    {1170, 2532, {0, 827, 1170, 877}, 2, false}, {2532, 1170, {626, 105, 1280, 960}, 2, true},
    {1920, 937, {335, 0, 1249, 937}, 2, false},  {1250, 875, {42, 0, 1166, 875}, 2, false},
    {1500, 1050, {110, 45, 1280, 960}, 2, true}, {960, 720, {160, 120, 640, 480}, 1, true},
    {963, 722, {0, 0, 962, 722}, 2, false},      {1000, 760, {0, 5, 1000, 750}, 2, false},
    {400, 300, {0, 0, 400, 300}, 1, false},
};

TEST(PictureLayout, OnAPageWholePixelsUnlessTheyLeaveMostOfTheRoomEmpty)
{
    for (const PageCase& page : PAGE_CASES) {
        const layout::PagePlace placed = layout::PlaceOnPage(page.width, page.height, 640, 480);
        SCOPED_TRACE(std::to_string(page.width) + "x" + std::to_string(page.height));
        EXPECT_EQ(placed.place.x, page.place.x);
        EXPECT_EQ(placed.place.y, page.place.y);
        EXPECT_EQ(placed.place.width, page.place.width);
        EXPECT_EQ(placed.place.height, page.place.height);
        EXPECT_EQ(placed.drawnScale, page.drawnScale);
        EXPECT_EQ(placed.whole, page.whole);
    }
}

}  // namespace
