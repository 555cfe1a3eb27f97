// The built program's own extras in a real X server: --window starts in a 640x480 window, and
// Print Screen saves the shown picture as a PNG (while paused at once, the picture before the
// pause), named in a line by its absolute path, or says in one line why it could not; the same
// words stand over the picture for about two seconds, never in the PNG.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/notice_line.h"
#include "platform/host/pausing.h"
#include "tests/support/play_screen.h"
#include "tests/support/program_runs.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/x_session.h"

namespace {

using playscreen::FrameRateText;
using playscreen::LooksLikePlay;
using playscreen::LooksLikeTitle;
using playscreen::PixelsUnlike;
using playscreen::WINDOW_TITLE;
using runs::Clock;
using runs::milliseconds;
using screen::Image;
using screen::Rgb;

constexpr int WINDOWED_WIDTH = 640;
constexpr int WINDOWED_HEIGHT = 480;
constexpr milliseconds WINDOW_DEADLINE{10000};
constexpr milliseconds TITLE_DEADLINE{5000};
constexpr milliseconds STEADY_DEADLINE{5000};
constexpr milliseconds SAVE_DEADLINE{3000};
constexpr milliseconds QUIT_DEADLINE{3000};
constexpr milliseconds KEY_TIME{30};
// Window managers, openbox among them, take a bare Print for their own screenshot tool; with
// Shift it still reaches the game as Print Screen.
constexpr const char* PRINT_SCREEN = "shift+Print";
constexpr milliseconds POLL_INTERVAL{20};
// The save itself costs under a millisecond (BM_SaveScreenshot); here the game must simply go on.
// No channel of the paused picture comes above the dimmed white.
constexpr int DIMMED_MOST = 255 * pausing::DIM_NUMERATOR / pausing::DIM_DENOMINATOR;
constexpr int PRESSES_WHILE_PAUSED = 2;
// How long until the on-screen line must have shown, and gone (its two seconds and a loaded
// machine's slack).
constexpr milliseconds LINE_DEADLINE{3000};
constexpr milliseconds LINE_GONE_DEADLINE{notice_line::SHOWN_MILLISECONDS + 3000};

bool IsDimmed(const Image& picture)
{
    return std::all_of(picture.rgb.begin(), picture.rgb.end(),
                       [](std::uint8_t channel) { return channel <= DIMMED_MOST; });
}

// A PNG of 8-bit indices read back through its palette.
std::optional<Image> ReadIndexedPng(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return std::nullopt;
    std::optional<Image> image;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_read_info(png, info);
        png_colorp colours = nullptr;
        int count = 0;
        if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE &&
            png_get_bit_depth(png, info) == 8 && png_get_PLTE(png, info, &colours, &count) != 0) {
            Image read;
            read.width = static_cast<int>(png_get_image_width(png, info));
            read.height = static_cast<int>(png_get_image_height(png, info));
            std::vector<png_byte> row(read.width);
            for (int y = 0; y < read.height; ++y) {
                png_read_row(png, row.data(), nullptr);
                for (png_byte index : row) {
                    const png_color colour = index < count ? colours[index] : png_color{};
                    read.rgb.insert(read.rgb.end(), {colour.red, colour.green, colour.blue});
                }
            }
            image = read;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return image;
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path().string());
    return files;
}

class ProgramExtras : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        ASSERT_NE(display, nullptr) << "runs under an X server (scripts/test uses xvfb-run)";
        session.emplace(display);
        auto sheet = screen::ReadArt("STRINGS");
        ASSERT_TRUE(sheet) << "the art under TORVAK_SOURCE_DIR";
        strings = *sheet;
    }

    void Start(const std::vector<std::string>& arguments, const std::string& picturesFolder)
    {
        StartWith(arguments, runs::WithVariable(runs::EnvironmentWithout({}), "XDG_PICTURES_DIR",
                                                picturesFolder));
    }

    void StartWith(const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment)
    {
        std::vector<std::string> argv{TORVAK_PROGRAM};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        program.emplace(runs::Child::Start(argv, directory.Path(), environment));
        auto found = session->FindWindow(WINDOW_TITLE, WINDOW_DEADLINE, *program);
        ASSERT_TRUE(found) << "no window; standard error:\n" << program->StandardError();
        window = *found;
        session->Focus(window);
        auto geometry = session->WindowGeometry(window);
        ASSERT_TRUE(geometry);
        this->geometry = *geometry;
        placement =
            screen::PlacePicture(geometry->left, geometry->top, geometry->width, geometry->height);
    }

    std::optional<Image> LookUntil(const std::function<bool(const Image&)>& wanted,
                                   milliseconds deadline)
    {
        auto look = playscreen::LookUntil([&] { return playscreen::TakeLook(*session, placement); },
                                          wanted, deadline);
        if (!look) return std::nullopt;
        return look->picture;
    }

    std::optional<Image> LookUntilTitle() { return LookUntil(LooksLikeTitle, TITLE_DEADLINE); }

    // Waits until standard error holds `text`.
    bool SaidWithin(const std::string& text, milliseconds deadline)
    {
        auto end = Clock::now() + deadline;
        while (program->StandardError().find(text) == std::string::npos) {
            if (Clock::now() >= end) return false;
            std::this_thread::sleep_for(POLL_INTERVAL);
        }
        return true;
    }

    // Until the line over the picture reads `expected` (in the font's capitals).
    bool LineShownWithin(const std::string& expected, int fontRow)
    {
        return LookUntil(
                   [&](const Image& picture) {
                       return playscreen::NoticeLineText(picture, strings, fontRow,
                                                         static_cast<int>(expected.size())) ==
                              expected;
                   },
                   LINE_DEADLINE)
            .has_value();
    }

    // Until the whole picture, but the frame-rate line, is `picture` again: the line went.
    bool LineGoneWithin(const Image& picture)
    {
        return LookUntil([&](const Image& shown) { return PixelsUnlike(picture, shown) == 0; },
                         LINE_GONE_DEADLINE)
            .has_value();
    }

    // The dimmed picture alone, once any line over it has gone.
    std::optional<Image> LookUntilDimmed() { return LookUntil(IsDimmed, LINE_GONE_DEADLINE); }

    // Waits until the folder holds `count` files.
    std::vector<std::string> FilesWithin(const std::string& folder, std::size_t count,
                                         milliseconds deadline)
    {
        auto end = Clock::now() + deadline;
        while (FilesIn(folder).size() < count && Clock::now() < end)
            std::this_thread::sleep_for(POLL_INTERVAL);
        return FilesIn(folder);
    }

    // The title once its frame-rate line has a count: the game has run its frames for a second.
    std::optional<Image> LookUntilCountingTitle()
    {
        return LookUntil(
            [&](const Image& picture) {
                return LooksLikeTitle(picture) &&
                       screen::ParseFrameRateLine(FrameRateText(picture, strings));
            },
            STEADY_DEADLINE);
    }

    // The game goes on after the key, however fast the machine runs it: Space starts a game.
    void CheckGameGoesOn()
    {
        ASSERT_TRUE(LookUntilTitle()) << "the title did not go on";
        ASSERT_TRUE(session->HoldKey("space", KEY_TIME));
        EXPECT_TRUE(LookUntil(LooksLikePlay, TITLE_DEADLINE)) << "Space started no game";
    }

    void QuitWithEscape()
    {
        session->Focus(window);
        ASSERT_TRUE(session->HoldKey("Escape", KEY_TIME));
        auto code = program->WaitForExit(QUIT_DEADLINE);
        ASSERT_TRUE(code) << "still running after Escape";
        EXPECT_EQ(*code, 0);
    }

    std::optional<xsession::Session> session;
    runs::TestDirectory directory{"torvak_extras_"};
    std::optional<runs::Child> program;
    std::string window;
    xsession::Geometry geometry;
    screen::Placement placement;
    screen::Bitmap strings;
};

TEST_F(ProgramExtras, WindowOptionStartsInA640By480Window)
{
    Start({"--window"}, directory.Path());
    if (HasFatalFailure()) return;
    EXPECT_EQ(geometry.width, WINDOWED_WIDTH);
    EXPECT_EQ(geometry.height, WINDOWED_HEIGHT);
    EXPECT_TRUE(LookUntilTitle()) << "no title in the window";
    QuitWithEscape();
}

// Each press saves the picture shown; while paused no frame comes, so each saves the picture that
// stands, as it was before the pause, and the pause goes on.
struct Presses {
    const char* name;
    bool paused;
    int presses;
};

const Presses PRESSES[] = {
    {"InPlay", false, 1},
    {"WhilePaused", true, 2},
};

class SavedPictures : public ProgramExtras, public testing::WithParamInterface<Presses> {};

TEST_P(SavedPictures, EachPressSavesThePictureShownBeforeAnyPause)
{
    const Presses& presses = GetParam();
    const std::string folder = directory.Path() + "/pictures";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    Start({}, folder);
    if (HasFatalFailure()) return;
    auto shown = LookUntilCountingTitle();
    ASSERT_TRUE(shown) << "no title with a frame-rate line";
    if (presses.paused) {
        ASSERT_TRUE(session->HoldKey("Pause", KEY_TIME));
        ASSERT_TRUE(LookUntilDimmed()) << "Pause did not dim the picture";
    }
    for (int press = 1; press <= presses.presses; ++press) {
        ASSERT_TRUE(session->HoldKey(PRINT_SCREEN, KEY_TIME));
        auto files = FilesWithin(folder, press, SAVE_DEADLINE);
        ASSERT_EQ(files.size(), static_cast<std::size_t>(press))
            << "press " << press << "; standard error:\n"
            << program->StandardError();
        const std::string line =
            presses.paused ? playscreen::InCapitals("screenshot saved to ")
                           : notice_line::TextFor({files.back(), "", ""}, screen::PICTURE_WIDTH, 1);
        EXPECT_TRUE(LineShownWithin(line, notice_line::SAVED_FONT_ROW))
            << "no line on the screen after press " << press;
    }
    for (const std::string& file : FilesIn(folder)) {
        EXPECT_TRUE(SaidWithin("screenshot saved to " + file, SAVE_DEADLINE))
            << program->StandardError();
        auto saved = ReadIndexedPng(file);
        ASSERT_TRUE(saved) << file << " is no 8-bit indexed PNG";
        ASSERT_EQ(saved->width, screen::PICTURE_WIDTH);
        ASSERT_EQ(saved->height, screen::PICTURE_HEIGHT);
        EXPECT_FALSE(IsDimmed(*saved)) << file << " is the dimmed picture";
        EXPECT_EQ(PixelsUnlike(*saved, *shown), 0) << "pixels of " << file << " unlike the screen";
    }
    if (presses.paused) {
        EXPECT_TRUE(LookUntilDimmed()) << "the pause ended";
        ASSERT_TRUE(session->HoldKey("Pause", KEY_TIME));
    } else {
        EXPECT_TRUE(LineGoneWithin(*shown))
            << "the line stayed, or the picture under it did not come back";
    }
    CheckGameGoesOn();
    QuitWithEscape();
}

INSTANTIATE_TEST_SUITE_P(PrintScreen, SavedPictures, testing::ValuesIn(PRESSES),
                         [](const testing::TestParamInfo<Presses>& info) {
                             return std::string(info.param.name);
                         });

// With no pictures folder the file goes into the working folder, and the line says where that is.
TEST_F(ProgramExtras, ThePictureSavedInTheWorkingFolderIsNamedByItsAbsolutePath)
{
    const std::string home = directory.Path() + "/home";
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    std::vector<std::string> environment =
        runs::WithVariable(runs::EnvironmentWithout({"XDG_CONFIG_HOME"}), "XDG_PICTURES_DIR",
                           directory.Path() + "/missing");
    StartWith({}, runs::WithVariable(environment, "HOME", home));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(LookUntilCountingTitle()) << "no title with a frame-rate line";
    ASSERT_TRUE(session->HoldKey(PRINT_SCREEN, KEY_TIME));
    EXPECT_TRUE(SaidWithin("screenshot saved to " + directory.Path() + "/torvak-", SAVE_DEADLINE))
        << program->StandardError();
    QuitWithEscape();
}

// Root writes into any folder whatever its mode, so root's read-only folder is one of the kernel's.
TEST_F(ProgramExtras, AReadOnlyFolderCostsOneLineAndTheGameGoesOn)
{
    std::string folder = directory.Path() + "/read-only";
    if (geteuid() == 0) {
        folder = "/sys";
    } else {
        ASSERT_EQ(mkdir(folder.c_str(), 0555), 0);
    }
    Start({}, folder);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(LookUntilCountingTitle()) << "no title with a frame-rate line";
    ASSERT_TRUE(session->HoldKey(PRINT_SCREEN, KEY_TIME));
    ASSERT_TRUE(SaidWithin("TORVAK: screenshot not saved to " + folder + "/", SAVE_DEADLINE))
        << program->StandardError();
    std::string said = program->StandardError();
    EXPECT_EQ(said.find("screenshot", said.find("screenshot") + 1), std::string::npos)
        << "more than one line about it:\n"
        << said;
    EXPECT_TRUE(LineShownWithin(playscreen::InCapitals("screenshot not saved to "),
                                notice_line::FAILED_FONT_ROW))
        << "no line on the screen in the failure's colour";
    CheckGameGoesOn();
    QuitWithEscape();
}

}  // namespace
