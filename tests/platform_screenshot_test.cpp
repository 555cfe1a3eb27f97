// Print Screen's writer: the file decodes to the picture and palette it was given, its name and
// folder follow the user's settings, and a folder that takes no file costs one line and nothing
// else.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/screenshot.h"

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
// Rows further apart than they are wide, as a surface's may be.
constexpr int PITCH = WIDTH + 12;
constexpr int ENTRIES = 256;
// 2026-12-18 19:22:28 UTC.
constexpr std::time_t WHEN = 1797621748;

struct Picture {
    std::vector<BYTE> pixels;
    std::vector<PALETTEENTRY> palette;
};

// Every pixel unlike its neighbours and every entry unlike the others, so a shifted row, a wrong
// pitch or a swapped channel shows.
Picture MakePicture()
{
    Picture picture{std::vector<BYTE>(PITCH * HEIGHT, 0xEE), {}};
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            picture.pixels[y * PITCH + x] = static_cast<BYTE>(x * 7 + y * 13);
    for (int i = 0; i < ENTRIES; ++i)
        picture.palette.push_back(
            {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 37), 0});
    return picture;
}

struct Decoded {
    bool ok = false;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    std::vector<png_color> palette;
    std::vector<BYTE> pixels;
};

Decoded DecodePng(const std::string& path)
{
    Decoded decoded;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return decoded;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_read_info(png, info);
        png_get_IHDR(png, info, &decoded.width, &decoded.height, &decoded.bitDepth,
                     &decoded.colourType, nullptr, nullptr, nullptr);
        png_colorp colours = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &colours, &count);
        decoded.palette.assign(colours, colours + count);
        decoded.pixels.resize(static_cast<std::size_t>(decoded.width) * decoded.height);
        for (png_uint_32 y = 0; y < decoded.height; ++y)
            png_read_row(png, decoded.pixels.data() + y * decoded.width, nullptr);
        decoded.ok = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return decoded;
}

class Screenshot : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() /
                 ("torvak_screenshot_" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string Save() { return SaveTo(folder); }
    std::string SaveTo(const std::filesystem::path& where)
    {
        return screenshot::SaveIn(where, WHEN, {picture.pixels.data(), WIDTH, HEIGHT, PITCH},
                                  picture.palette.data());
    }

    std::filesystem::path folder;
    Picture picture = MakePicture();
};

TEST_F(Screenshot, DecodesToThePictureAndPaletteItWasGiven)
{
    std::string path = Save();
    ASSERT_FALSE(path.empty());
    Decoded decoded = DecodePng(path);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.width, static_cast<png_uint_32>(WIDTH));
    EXPECT_EQ(decoded.height, static_cast<png_uint_32>(HEIGHT));
    EXPECT_EQ(decoded.bitDepth, 8);
    EXPECT_EQ(decoded.colourType, PNG_COLOR_TYPE_PALETTE);
    ASSERT_EQ(decoded.palette.size(), static_cast<std::size_t>(ENTRIES));
    for (int i = 0; i < ENTRIES; ++i) {
        const PALETTEENTRY& given = picture.palette[i];
        const png_color& saved = decoded.palette[i];
        ASSERT_TRUE(saved.red == given.peRed && saved.green == given.peGreen &&
                    saved.blue == given.peBlue)
            << "entry " << i;
    }
    int wrong = 0;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            wrong += decoded.pixels[y * WIDTH + x] != picture.pixels[y * PITCH + x] ? 1 : 0;
    EXPECT_EQ(wrong, 0);
}

TEST_F(Screenshot, ATakenNameGetsASuffixAndNothingIsOverwritten)
{
    const std::string first = (folder / "torvak-20261218-192228.png").string();
    const std::string second = (folder / "torvak-20261218-192228-2.png").string();
    std::ofstream(first) << "kept";
    EXPECT_EQ(Save(), second);
    EXPECT_EQ(Save(), (folder / "torvak-20261218-192228-3.png").string());
    std::ifstream kept(first);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
    EXPECT_TRUE(DecodePng(second).ok);
}

TEST_F(Screenshot, AFolderThatTakesNoFileGivesOneLineAndNoFile)
{
    const std::filesystem::path gone = folder / "gone";
    testing::internal::CaptureStderr();
    std::string path = SaveTo(gone);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(said.find("TORVAK: screenshot not saved"), 0u) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    EXPECT_FALSE(std::filesystem::exists(gone));
}

TEST_F(Screenshot, TheFolderIsThePicturesSettingThenHomePicturesThenHere)
{
    const std::string pictures = (folder / "Pictures").string();
    const std::string elsewhere = (folder / "elsewhere").string();
    const std::string missing = (folder / "missing").string();
    std::filesystem::create_directories(pictures);
    std::filesystem::create_directories(elsewhere);
    const std::string home = folder.string();
    struct Case {
        const char* picturesSetting;
        const char* home;
        std::string expected;
    };
    const Case cases[] = {
        {elsewhere.c_str(), home.c_str(), elsewhere},
        {missing.c_str(), home.c_str(), pictures},
        {nullptr, home.c_str(), pictures},
        {nullptr, missing.c_str(), "."},
        {missing.c_str(), nullptr, "."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(screenshot::ChooseFolder(c.picturesSetting, c.home), c.expected)
            << (c.picturesSetting ? c.picturesSetting : "(unset)") << ", "
            << (c.home ? c.home : "(unset)");
}

TEST(ScreenshotName, IsTheLocalTimeWithASuffixFromTheSecondAttempt)
{
    std::tm time{};
    time.tm_year = 2026 - 1900;
    time.tm_mon = 0;
    time.tm_mday = 2;
    time.tm_hour = 3;
    time.tm_min = 4;
    time.tm_sec = 5;
    EXPECT_EQ(screenshot::FileName(time, 1), "torvak-20260102-030405.png");
    EXPECT_EQ(screenshot::FileName(time, 2), "torvak-20260102-030405-2.png");
    EXPECT_EQ(screenshot::FileName(time, 17), "torvak-20260102-030405-17.png");
}

}  // namespace
