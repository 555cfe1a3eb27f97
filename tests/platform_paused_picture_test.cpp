// The paused picture every host shows: the last frame drawn, dimmed, kept when the pause begins
// and drawn once until the screen loses it or a frame runs.
#include <gtest/gtest.h>

#include <vector>

#include "platform/host/paused_picture.h"
#include "platform/host/pausing.h"

namespace {

constexpr int WIDTH = 8;
constexpr int HEIGHT = 2;

class PausedPicture : public testing::Test {
protected:
    void SetUp() override
    {
        platform::SizePictureView(view, WIDTH, HEIGHT, WIDTH, HEIGHT);
        for (int i = 0; i < platform::PALETTE_ENTRIES; ++i) {
            palette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), 200, 0};
        }
    }

    // A frame drawn into the view, as a host's PresentPicture does.
    void Draw(BYTE index)
    {
        std::vector<BYTE> pixels(WIDTH * HEIGHT, index);
        paused_picture::NoteFrame(kept);
        platform::DrawPicture(view, {pixels.data(), WIDTH, HEIGHT, WIDTH}, palette, dest.data(),
                              WIDTH * 4);
    }

    platform::PictureView view;
    PALETTEENTRY palette[platform::PALETTE_ENTRIES];
    std::vector<std::uint32_t> dest = std::vector<std::uint32_t>(WIDTH * HEIGHT);
    paused_picture::Kept kept;
};

TEST_F(PausedPicture, NothingBeforeTheFirstFrame)
{
    platform::PictureView empty;
    EXPECT_FALSE(paused_picture::ToShow(kept, empty));
}

TEST_F(PausedPicture, TheLastFrameDimmedOnceUntilLostOrAFrameRuns)
{
    Draw(7);
    const auto picture = paused_picture::ToShow(kept, view);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, WIDTH);
    EXPECT_EQ(picture->height, HEIGHT);
    EXPECT_EQ(picture->pitch, WIDTH);
    EXPECT_EQ(std::vector<BYTE>(picture->pixels, picture->pixels + WIDTH * HEIGHT),
              std::vector<BYTE>(WIDTH * HEIGHT, 7));
    const auto dimmed = pausing::DimPalette(palette);
    for (int i = 0; i < platform::PALETTE_ENTRIES; ++i) {
        EXPECT_EQ(kept.palette[i].peRed, dimmed[i].peRed) << i;
        EXPECT_EQ(kept.palette[i].peGreen, dimmed[i].peGreen) << i;
        EXPECT_EQ(kept.palette[i].peBlue, dimmed[i].peBlue) << i;
    }
    EXPECT_FALSE(paused_picture::ToShow(kept, view)) << "drawn again while on the screen";

    // Drawing the dimmed picture replaces the view's copy; what is kept stays the frame's.
    platform::DrawPicture(view, *picture, kept.palette.data(), dest.data(), WIDTH * 4);
    paused_picture::NoteLost(kept);
    const auto again = paused_picture::ToShow(kept, view);
    ASSERT_TRUE(again);
    EXPECT_EQ(kept.palette[9].peRed, dimmed[9].peRed) << "dimmed twice";

    Draw(3);
    const auto next = paused_picture::ToShow(kept, view);
    ASSERT_TRUE(next) << "the next pause keeps the next frame";
    EXPECT_EQ(next->pixels[0], 3);
}

}  // namespace
