// The Windows build on Wine, in the prefix's virtual desktop, when another program takes the
// display while the game is away: a second copy starts and sets its own mode, the first is brought
// back from minimised, the second quits (giving the desktop its own mode back), and the first must
// show its whole picture again at once and play on.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "tests/support/play_screen.h"
#include "tests/support/play_steps.h"
#include "tests/support/program_runs.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/wine_game.h"
#include "tests/support/x_session.h"

namespace {

using namespace playscreen;
namespace fs = std::filesystem;
using runs::milliseconds;
using screen::Image;
using winegame::DebugLines;
using winegame::SET_UP_LINES;
using winegame::WINE;

constexpr milliseconds SECOND_TITLE_DEADLINE{10000};
constexpr milliseconds HELPER_DEADLINE{20000};
constexpr milliseconds QUIT_DEADLINE{10000};
// What a player would call at once.
constexpr milliseconds PICTURE_BACK_DEADLINE{1000};
// The first interval after the return also holds the stall: the rate is steady again within
// seconds, later on a loaded machine.
constexpr milliseconds STEADY_RATE_DEADLINE{8000};
constexpr milliseconds START_TAP{12};
constexpr int START_TAPS = 20;
constexpr milliseconds START_TAP_WAIT{400};

std::string WindowsProgram(const std::string& name)
{
    return std::string(TORVAK_WINDOWS_BUILD) + "/" + name + ".exe";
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
        winegame::OpenSession(session);
        if (HasFatalFailure()) return;
        auto strings = screen::ReadArt("STRINGS");
        ASSERT_TRUE(strings) << "the art under TORVAK_SOURCE_DIR";
        stringsSheet = *strings;
        for (auto& directory : directories) directory.emplace("torvak_wine_mode_");
        ASSERT_TRUE(fs::exists(WindowsProgram("torvak-classic")))
            << "scripts/build-windows makes the Windows build";
    }

    void TearDown() override
    {
        if (HasFailure() && !judged.rgb.empty()) {
            std::string shots = std::string(TORVAK_BINARY_DIR) + "/wine";
            fs::create_directories(shots);
            screen::SavePng(judged, shots + "/failed-mode-change.png");
        }
        first.reset();
        second.reset();
        winegame::WaitForWineToEnd();
    }

    // Starts the first copy as a player would, in front, and waits for its whole set-up.
    void StartFirst()
    {
        first.emplace(*session, WindowsProgram("torvak-classic"), directories[0]->Path());
        std::string failure = first->Start();
        ASSERT_TRUE(failure.empty()) << failure;
        WaitForSetUp([&] { return first->StandardError(); },
                     [&] { return first->WaitForExit(milliseconds{0}).has_value(); });
    }

    // Starts the second copy, whose window has the first's title and so is not looked for, and
    // waits for its whole set-up.
    void StartSecond()
    {
        second.emplace(runs::Child::Start({WINE, WindowsProgram("torvak-classic")},
                                          directories[1]->Path(), winegame::WineEnvironment()));
        ASSERT_TRUE(second->Started());
        WaitForSetUp([&] { return second->StandardError(); }, [&] { return !second->Running(); });
    }

    void WaitForSetUp(const std::function<std::string()>& standardError,
                      const std::function<bool()>& ended)
    {
        auto lines = winegame::WaitForSetUpLines(standardError, ended);
        ASSERT_GE(lines.size(), SET_UP_LINES.size())
            << (ended() ? "ended before its whole set-up:\n" : "no whole set-up:\n")
            << standardError();
    }

    // The helper that acts on the minimised window titled TORVAK.
    void OnMinimisedWindow(const std::string& action)
    {
        runs::TestDirectory helperDirectory("torvak_wine_helper_");
        auto helper =
            runs::Child::Start({WINE, WindowsProgram("minimised_window"), action, WINDOW_TITLE},
                               helperDirectory.Path(), winegame::WineEnvironment());
        auto code = helper.WaitForExit(HELPER_DEADLINE);
        ASSERT_TRUE(code) << "the helper did not end";
        ASSERT_EQ(*code, 0) << "no minimised window titled TORVAK to " << action;
    }

    Look TakeLook() { return first->TakeLook(); }

    template <typename Condition>
    std::optional<Look> LookUntil(Condition wanted, milliseconds deadline)
    {
        return playscreen::LookUntil([&] { return TakeLook(); }, wanted, deadline);
    }

    std::optional<xsession::Session> session;
    std::optional<runs::TestDirectory> directories[2];
    std::optional<winegame::WineGame> first;
    std::optional<runs::Child> second;
    screen::Bitmap stringsSheet;
    Image judged;
};

TEST_F(WineModeChangeTest, TheFirstCopyComesBackWholeAfterASecondTookTheDisplay)
{
    {
        SCOPED_TRACE("the first copy plays");
        StartFirst();
        if (HasFatalFailure()) return;
        std::optional<Look> play;
        for (int tap = 0; tap < START_TAPS && !play; ++tap) {
            ASSERT_TRUE(first->TapKey(playsteps::Key::SPACE, START_TAP));
            play = LookUntil(LooksLikePlay, START_TAP_WAIT);
        }
        ASSERT_TRUE(play) << "Space did not start a game";
    }
    {
        SCOPED_TRACE("a second copy takes the display");
        StartSecond();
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
        auto code = second->WaitForExit(QUIT_DEADLINE);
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
        std::optional<int> rate;
        auto steady = LookUntil(
            [&](const Image& picture) {
                rate = screen::ParseFrameRateLine(FrameRateText(picture, stringsSheet));
                return rate && *rate >= MIN_FRAME_RATE && *rate <= MAX_FRAME_RATE_LINE;
            },
            STEADY_RATE_DEADLINE);
        judged = steady ? steady->picture : TakeLook().picture;
        ASSERT_TRUE(rate) << "no frame-rate line after the return";
        EXPECT_TRUE(steady) << "the frame-rate line still read " << *rate << " "
                            << STEADY_RATE_DEADLINE.count() << " ms after the return";
        EXPECT_TRUE(LooksLikePlay(judged) || LooksLikeTitle(judged)) << "neither play nor title";
    }
    {
        SCOPED_TRACE("Escape quits the first");
        ASSERT_TRUE(session->HoldKey("Escape", milliseconds{30}));
        auto code = first->WaitForExit(QUIT_DEADLINE);
        ASSERT_TRUE(code) << "still running after Escape";
        EXPECT_EQ(*code, 0);
        // Setting the mode again is quiet: the set-up's lines and no others.
        EXPECT_EQ(DebugLines(first->StandardError()), SET_UP_LINES);
    }
}

}  // namespace
