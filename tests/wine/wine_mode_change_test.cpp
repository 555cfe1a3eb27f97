// The Windows build on Wine, in the prefix's virtual desktop, when another program takes the
// display while the game is away: a second copy starts and sets its own mode, the first is brought
// back from minimised, the second quits (giving the desktop its own mode back), and the first must
// show its whole picture again at once and play on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/play_screen.h"
#include "tests/support/program_runs.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/x_session.h"

namespace {

using namespace playscreen;
namespace fs = std::filesystem;
using runs::Clock;
using runs::milliseconds;
using screen::Image;

constexpr const char* WINE = "/usr/bin/wine";
constexpr std::size_t SET_UP_LINE_COUNT = 11;
constexpr milliseconds SET_UP_DEADLINE{30000};
constexpr milliseconds WINDOW_DEADLINE{10000};
constexpr milliseconds SECOND_TITLE_DEADLINE{10000};
constexpr milliseconds HELPER_DEADLINE{20000};
constexpr milliseconds QUIT_DEADLINE{10000};
// What a player would call at once.
constexpr milliseconds PICTURE_BACK_DEADLINE{1000};
// The first interval after the return also holds the stall; two seconds later the rate is steady.
constexpr milliseconds STEADY_RATE_WAIT{2200};
constexpr milliseconds START_TAP{12};
constexpr int START_TAPS = 20;
constexpr milliseconds START_TAP_WAIT{400};

std::string WindowsProgram(const std::string& name)
{
    return std::string(TORVAK_WINDOWS_BUILD) + "/" + name + ".exe";
}

// Wine's debug channel for OutputDebugStringA shows each text on standard error as
// `...:OutputDebugStringA "text\n"`; only the count matters here.
std::size_t DebugLineCount(const std::string& standardError)
{
    std::istringstream in(standardError);
    std::size_t count = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find("OutputDebugStringA \"") != std::string::npos) ++count;
    }
    return count;
}

std::vector<std::string> WineEnvironment()
{
    auto environment = runs::EnvironmentWithout({});
    environment = runs::WithVariable(environment, "WINEDEBUG", "-all,+debugstr");
    return runs::WithVariable(environment, "WINEDLLOVERRIDES", "mscoree,mshtml=");
}

// Every strip pixel but the text's is the strips' colour, and the score line reads as one.
bool WholePlayPicture(const Image& picture, const screen::Bitmap& strings)
{
    for (int y = 0; y < screen::PICTURE_HEIGHT; ++y) {
        for (int x = 0; x < screen::PICTURE_WIDTH; ++x) {
            bool strip = x < FIELD_LEFT || x >= FIELD_RIGHT;
            if (!strip || InFrameRateCells(x, y) || InScoreCells(x, y)) continue;
            if (!screen::Near(picture.At(x, y), STRIP_COLOUR, COLOUR_TOLERANCE)) return false;
        }
    }
    std::string score = ScoreText(picture, strings);
    return score.size() == 14 && score.starts_with("SCORE ") &&
           score.find_first_not_of("0123456789", 6) == std::string::npos;
}

// The second copy's title with its frame-rate line, judged clear of the bottom-left corner, where
// the desktop shows the first copy's minimised window.
bool SecondCopysTitle(const Image& picture, const screen::Bitmap& strings)
{
    for (auto [x, y] : {std::pair{320, 20}, {635, 20}, {320, 250}, {635, 470}})
        if (!screen::Near(picture.At(x, y), TITLE_FILL, COLOUR_TOLERANCE)) return false;
    return screen::ParseFrameRateLine(FrameRateText(picture, strings)).has_value();
}

class WineModeChangeTest : public testing::Test {
public:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        ASSERT_NE(display, nullptr) << "runs under an X server (scripts/test uses xvfb-run)";
        ASSERT_NE(std::getenv("WINEPREFIX"), nullptr) << "scripts/test makes the Wine prefix";
        session.emplace(display);
        auto strings = screen::ReadArt("STRINGS");
        ASSERT_TRUE(strings) << "the art under TORVAK_SOURCE_DIR";
        stringsSheet = *strings;
        for (auto& directory : directories) directory.emplace("torvak_wine_mode_");
        ASSERT_TRUE(fs::exists(WindowsProgram("torvak")))
            << "scripts/build-windows makes the Windows build";
    }

    void TearDown() override
    {
        if (HasFailure() && !judged.rgb.empty()) {
            std::string shots = std::string(TORVAK_BINARY_DIR) + "/wine";
            fs::create_directories(shots);
            screen::SavePng(judged, shots + "/failed-mode-change.png");
        }
        for (auto& copy : copies)
            if (copy) copy->Kill();
        runs::RunCommand("timeout 20 wineserver -w");
    }

    // Starts copy `index` and waits until its set-up has written every line.
    void StartCopy(int index)
    {
        copies[index].emplace(runs::Child::Start({WINE, WindowsProgram("torvak")},
                                                 directories[index]->Path(), WineEnvironment()));
        ASSERT_TRUE(copies[index]->Started());
        auto end = Clock::now() + SET_UP_DEADLINE;
        while (DebugLineCount(copies[index]->StandardError()) < SET_UP_LINE_COUNT) {
            ASSERT_TRUE(copies[index]->Running()) << copies[index]->StandardError();
            ASSERT_LT(Clock::now(), end) << "no whole set-up:\n" << copies[index]->StandardError();
            std::this_thread::sleep_for(milliseconds{100});
        }
    }

    // The helper that acts on the minimised window titled TORVAK.
    void OnMinimisedWindow(const std::string& action)
    {
        runs::TestDirectory helperDirectory("torvak_wine_helper_");
        auto helper =
            runs::Child::Start({WINE, WindowsProgram("minimised_window"), action, WINDOW_TITLE},
                               helperDirectory.Path(), WineEnvironment());
        auto code = helper.WaitForExit(HELPER_DEADLINE);
        ASSERT_TRUE(code) << "the helper did not end";
        ASSERT_EQ(*code, 0) << "no minimised window titled TORVAK to " << action;
    }

    Look TakeLook() { return playscreen::TakeLook(*session, placement); }

    template <typename Condition>
    std::optional<Look> LookUntil(Condition wanted, milliseconds deadline)
    {
        return playscreen::LookUntil([&] { return TakeLook(); }, wanted, deadline);
    }

    std::optional<int> FrameRate()
    {
        Image picture = TakeLook().picture;
        judged = picture;
        return screen::ParseFrameRateLine(FrameRateText(picture, stringsSheet));
    }

    std::optional<xsession::Session> session;
    std::optional<runs::TestDirectory> directories[2];
    std::optional<runs::Child> copies[2];
    screen::Placement placement;
    screen::Bitmap stringsSheet;
    Image judged;
};

TEST_F(WineModeChangeTest, TheFirstCopyComesBackWholeAfterASecondTookTheDisplay)
{
    {
        SCOPED_TRACE("the first copy plays");
        StartCopy(0);
        if (HasFatalFailure()) return;
        auto found = session->FindWindow(WINDOW_TITLE, WINDOW_DEADLINE, *copies[0]);
        ASSERT_TRUE(found) << "no window titled TORVAK";
        auto geometry = session->WindowGeometry(*found);
        ASSERT_TRUE(geometry);
        placement =
            screen::PlacePicture(geometry->left, geometry->top, geometry->width, geometry->height);
        runs::RunCommand("DISPLAY='" + session->Display() +
                         "' timeout 5 xdotool mousemove 320 240 click 1");
        std::optional<Look> play;
        for (int tap = 0; tap < START_TAPS && !play; ++tap) {
            ASSERT_TRUE(session->TapKey("space", START_TAP));
            play = LookUntil(LooksLikePlay, START_TAP_WAIT);
        }
        ASSERT_TRUE(play) << "Space did not start a game";
    }
    {
        SCOPED_TRACE("a second copy takes the display");
        StartCopy(1);
        if (HasFatalFailure()) return;
        auto title =
            LookUntil([&](const Image& picture) { return SecondCopysTitle(picture, stringsSheet); },
                      SECOND_TITLE_DEADLINE);
        if (!title) judged = TakeLook().picture;
        ASSERT_TRUE(title) << "the second copy's title never showed";
    }
    {
        SCOPED_TRACE("the first is brought back and the second quits");
        OnMinimisedWindow("restore");
        if (HasFatalFailure()) return;
        OnMinimisedWindow("close");
        if (HasFatalFailure()) return;
        auto code = copies[1]->WaitForExit(QUIT_DEADLINE);
        ASSERT_TRUE(code) << "the second copy did not quit";
        EXPECT_EQ(*code, 0);
    }
    {
        SCOPED_TRACE("the first shows its whole picture at once and plays on");
        auto back =
            LookUntil([&](const Image& picture) { return WholePlayPicture(picture, stringsSheet); },
                      PICTURE_BACK_DEADLINE);
        if (!back) judged = TakeLook().picture;
        ASSERT_TRUE(back) << "no whole play picture within " << PICTURE_BACK_DEADLINE.count()
                          << " ms of the second copy's end";
        std::this_thread::sleep_for(STEADY_RATE_WAIT);
        auto rate = FrameRate();
        ASSERT_TRUE(rate) << "no frame-rate line after the return";
        EXPECT_GE(*rate, MIN_FRAME_RATE);
        EXPECT_LE(*rate, MAX_FRAME_RATE);
        EXPECT_TRUE(LooksLikePlay(judged) || LooksLikeTitle(judged)) << "neither play nor title";
    }
    {
        SCOPED_TRACE("Escape quits the first");
        ASSERT_TRUE(session->HoldKey("Escape", milliseconds{30}));
        auto code = copies[0]->WaitForExit(QUIT_DEADLINE);
        ASSERT_TRUE(code) << "still running after Escape";
        EXPECT_EQ(*code, 0);
        // Setting the mode again is quiet: the set-up's lines and no others.
        EXPECT_EQ(DebugLineCount(copies[0]->StandardError()), SET_UP_LINE_COUNT);
    }
}

}  // namespace
