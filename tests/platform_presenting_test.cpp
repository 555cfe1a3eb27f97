// A frame on the screen, as every drawing host puts it there: shown, then a wanted Print Screen
// saved from that same picture, once; and the next pause keeps it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/presenting.h"

namespace {

constexpr int WIDTH = 8;
constexpr int HEIGHT = 2;

// What the host's steps were asked, in order, and with which picture and palette.
struct Step {
    std::string name;
    const BYTE* pixels;
    const PALETTEENTRY* palette;
};
std::vector<Step> steps;

void Show(const platform::Picture& picture, const PALETTEENTRY* palette)
{
    steps.push_back({"show", picture.pixels, palette});
}

void SaveScreenshot(const platform::Picture& picture, const PALETTEENTRY* palette)
{
    steps.push_back({"save", picture.pixels, palette});
}

constexpr presenting::HostSteps HOST_STEPS = {Show, SaveScreenshot};

class Presenting : public testing::Test {
protected:
    void SetUp() override { steps.clear(); }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const Step& step : steps) {
            names.push_back(step.name);
        }
        return names;
    }

    presenting::Frames frames;
    std::vector<BYTE> pixels = std::vector<BYTE>(WIDTH * HEIGHT, 5);
    platform::Picture picture = {pixels.data(), WIDTH, HEIGHT, WIDTH};
    PALETTEENTRY palette[platform::PALETTE_ENTRIES] = {};
};

TEST_F(Presenting, ShownThenAScreenshotOnlyWhenWantedOnce)
{
    presenting::ShowFrame(frames, HOST_STEPS, picture, palette);
    EXPECT_EQ(Names(), (std::vector<std::string>{"show"}));

    steps.clear();
    frames.screenshotWanted = true;
    presenting::ShowFrame(frames, HOST_STEPS, picture, palette);
    EXPECT_EQ(Names(), (std::vector<std::string>{"show", "save"}));
    EXPECT_EQ(steps[1].pixels, pixels.data()) << "the frame's own picture is saved";
    EXPECT_EQ(steps[1].palette, palette);
    EXPECT_FALSE(frames.screenshotWanted);

    steps.clear();
    presenting::ShowFrame(frames, HOST_STEPS, picture, palette);
    EXPECT_EQ(Names(), (std::vector<std::string>{"show"})) << "one press, one file";
}

TEST_F(Presenting, AFrameMakesTheNextPauseKeepItsPicture)
{
    frames.paused.kept = true;
    presenting::ShowFrame(frames, HOST_STEPS, picture, palette);
    EXPECT_FALSE(frames.paused.kept);
}

}  // namespace
