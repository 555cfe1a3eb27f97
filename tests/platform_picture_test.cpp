// Turning the 8-bit picture into 32-bit pixels: every pixel through the palette, whole-pixel
// blocks at each scale, and nothing written outside the rows it owns.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/picture.h"

namespace {

using platform::PICTURE_HEIGHT;
using platform::PICTURE_WIDTH;

constexpr std::uint32_t UNTOUCHED = 0xDEADBEEFu;
constexpr int PALETTE_SIZE = 256;
constexpr int SOURCE_PADDING = 24;

// Neighbouring pixels differ and every index appears, so a lookup off by one place shows.
std::vector<BYTE> Picture(int pitch)
{
    std::vector<BYTE> pixels(static_cast<std::size_t>(pitch) * PICTURE_HEIGHT, 0);
    for (int y = 0; y < PICTURE_HEIGHT; ++y) {
        for (int x = 0; x < PICTURE_WIDTH; ++x) {
            pixels[y * pitch + x] = static_cast<BYTE>(x * 7 + y * 13);
        }
    }
    return pixels;
}

std::vector<PALETTEENTRY> Palette()
{
    std::vector<PALETTEENTRY> palette(PALETTE_SIZE);
    for (int i = 0; i < PALETTE_SIZE; ++i) {
        // Flags must not leak into the pixel.
        palette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i ^ 0x5A), static_cast<BYTE>(255 - i),
                      0x77};
    }
    return palette;
}

std::uint32_t Expected(const PALETTEENTRY& entry)
{
    return 0xFF000000u | (std::uint32_t{entry.peRed} << 16) | (std::uint32_t{entry.peGreen} << 8) |
           entry.peBlue;
}

struct Layout {
    int scale;
    int paddingPixels;  // after each destination row
};

class ConvertPictureAt : public ::testing::TestWithParam<Layout> {};

TEST_P(ConvertPictureAt, WritesEveryBlockThroughThePaletteAndNothingElse)
{
    const Layout layout = GetParam();
    const int sourcePitch = PICTURE_WIDTH + SOURCE_PADDING;
    const std::vector<BYTE> picture = Picture(sourcePitch);
    const std::vector<PALETTEENTRY> palette = Palette();
    const int width = PICTURE_WIDTH * layout.scale;
    const int height = PICTURE_HEIGHT * layout.scale;
    const int destPixelsPerRow = width + layout.paddingPixels;
    std::vector<std::uint32_t> dest(static_cast<std::size_t>(destPixelsPerRow) * height, UNTOUCHED);

    platform::ConvertPicture(picture.data(), sourcePitch, palette.data(), layout.scale, dest.data(),
                             destPixelsPerRow * static_cast<int>(sizeof(std::uint32_t)));

    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < destPixelsPerRow; ++x) {
            const std::uint32_t shown = dest[static_cast<std::size_t>(y) * destPixelsPerRow + x];
            const std::uint32_t wanted =
                x < width
                    ? Expected(
                          palette[picture[(y / layout.scale) * sourcePitch + x / layout.scale]])
                    : UNTOUCHED;
            if (shown != wanted && wrong++ == 0) {
                ADD_FAILURE() << "first wrong pixel at " << x << "," << y << ": " << std::hex
                              << shown << " instead of " << wanted;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Scales, ConvertPictureAt,
                         ::testing::Values(Layout{1, 0}, Layout{1, 5}, Layout{2, 0}, Layout{2, 3},
                                           Layout{3, 1}));

TEST(ConvertPicture, TakesThePaletteOfEachCall)
{
    const std::vector<BYTE> picture = Picture(PICTURE_WIDTH);
    std::vector<PALETTEENTRY> palette = Palette();
    std::vector<std::uint32_t> dest(PICTURE_WIDTH * PICTURE_HEIGHT);
    const int destPitch = PICTURE_WIDTH * static_cast<int>(sizeof(std::uint32_t));
    platform::ConvertPicture(picture.data(), PICTURE_WIDTH, palette.data(), 1, dest.data(),
                             destPitch);

    palette[picture[0]] = {1, 2, 3, 0};
    platform::ConvertPicture(picture.data(), PICTURE_WIDTH, palette.data(), 1, dest.data(),
                             destPitch);
    EXPECT_EQ(dest[0], 0xFF010203u);
}

}  // namespace
