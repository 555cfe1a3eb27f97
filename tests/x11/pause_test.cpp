// The pause key in a real window: the built program paused in play shows its last picture
// dimmed and runs no frames until the same key goes on, and Escape still quits while paused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/pausing.h"
#include "tests/support/play_screen.h"
#include "tests/support/program_runs.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/x_session.h"

namespace {

using namespace playscreen;
using runs::Clock;
using runs::milliseconds;
using screen::Image;
using screen::Rgb;

constexpr const char* FAILED = "pause-failed-";

// No channel of the dimmed palette comes above the dimmed white.
constexpr int DIMMED_MOST = 255 * pausing::DIM_NUMERATOR / pausing::DIM_DENOMINATOR;
// Between the look before the key and the paused frame the sprites, the frame-rate line and the
// score may change; everything else is the same picture, dimmed.
constexpr double LEAST_SAME_SHARE = 0.95;
// A wave enemy goes up to 2.6 pixels sideways a frame, every other enemy at most one.
constexpr int MOST_SIDEWAYS_PER_FRAME = 3;
// Frames the game may run after the key is on its way and before the look is taken.
constexpr int FRAMES_AROUND_KEY = 2;

constexpr milliseconds WINDOW_DEADLINE{30000};
constexpr milliseconds SCENE_DEADLINE{5000};
constexpr milliseconds TITLE_DEADLINE{15000};
constexpr milliseconds START_TAP{12};
constexpr milliseconds KEY_TAP{20};
constexpr int START_TAPS = 20;
constexpr milliseconds START_TAP_WAIT{1000};
constexpr milliseconds PLAY_BEFORE_PAUSE{500};
constexpr milliseconds PAUSED_APART{1000};
constexpr milliseconds QUIT_DEADLINE{3000};
constexpr int ATTEMPTS = 3;

bool IsDimmed(const Image& picture)
{
    return std::all_of(picture.rgb.begin(), picture.rgb.end(),
                       [](std::uint8_t channel) { return channel <= DIMMED_MOST; });
}

std::uint8_t Dim(std::uint8_t channel)
{
    return static_cast<std::uint8_t>(channel * pausing::DIM_NUMERATOR / pausing::DIM_DENOMINATOR);
}

Image Dimmed(Image picture)
{
    for (std::uint8_t& channel : picture.rgb) channel = Dim(channel);
    return picture;
}

// The share of the picture's channels that are exactly those of `before`, dimmed.
double ShareDimmedFrom(const Image& paused, const Image& before)
{
    std::size_t same = 0;
    for (std::size_t i = 0; i < paused.rgb.size(); ++i)
        if (paused.rgb[i] == Dim(before.rgb[i])) ++same;
    return static_cast<double>(same) / static_cast<double>(paused.rgb.size());
}

class Pause : public testing::Test {
public:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        ASSERT_NE(display, nullptr) << "runs under an X server (scripts/test uses xvfb-run)";
        session.emplace(display);
        auto back = screen::ReadArt("BACKIMG");
        ASSERT_TRUE(back) << "the art under TORVAK_SOURCE_DIR";
        backImage = *back;
        dimmedBack = *back;
        for (Rgb& colour : dimmedBack.colours)
            colour = {Dim(colour.red), Dim(colour.green), Dim(colour.blue)};
        shotsDirectory = std::string(TORVAK_BINARY_DIR) + "/pause";
        std::filesystem::create_directories(shotsDirectory);
        screen::ClearKeptPictures(shotsDirectory, FAILED);
    }

    std::string Evidence(const Image& picture, const std::string& name) const
    {
        return screen::KeepPicture(picture, shotsDirectory, FAILED + name);
    }

    void StartProgram()
    {
        directory.emplace("torvak_pause_");
        ASSERT_FALSE(directory->Path().empty());
        program.emplace(
            runs::Child::Start({TORVAK_PROGRAM}, directory->Path(), runs::EnvironmentWithout({})));
        auto found = session->FindWindow(WINDOW_TITLE, WINDOW_DEADLINE);
        ASSERT_TRUE(found) << "no window titled TORVAK; standard error:\n"
                           << program->StandardError();
        window = *found;
        session->Focus(window);
        auto root = session->Grab();
        ASSERT_TRUE(root);
        // Full screen: the window covers the root once it has taken its place.
        placement = screen::PlacePicture(0, 0, root->width, root->height);
    }

    Look TakeLook()
    {
        lastLook = playscreen::TakeLook(*session, placement);
        return lastLook;
    }

    template <typename Condition>
    std::optional<Look> LookUntil(Condition wanted, milliseconds deadline)
    {
        return playscreen::LookUntil([&] { return TakeLook(); }, wanted, deadline);
    }

    void StartGame()
    {
        auto title = LookUntil(LooksLikeTitle, TITLE_DEADLINE);
        ASSERT_TRUE(title) << "no title" << Evidence(lastLook.picture, "title");
        for (int tap = 0; tap < START_TAPS; ++tap) {
            ASSERT_TRUE(session->TapKey("space", START_TAP));
            if (LookUntil(LooksLikePlay, START_TAP_WAIT)) return;
        }
        FAIL() << "Space did not start a game" << Evidence(lastLook.picture, "start");
    }

    // Pauses with `key`: the paused picture, once it shows, and the look just before the key.
    std::optional<Look> PauseWith(const std::string& key, Look& before)
    {
        before = TakeLook();
        EXPECT_TRUE(session->TapKey(key, KEY_TAP));
        return LookUntil(IsDimmed, SCENE_DEADLINE);
    }

    void CheckPausedPicture(const Look& paused, const Look& before);
    // False when chance left no enemy to follow.
    bool CheckGoingOn(const Look& paused);

    std::optional<xsession::Session> session;
    std::optional<runs::TestDirectory> directory;
    std::optional<runs::Child> program;
    std::string window;
    screen::Placement placement;
    screen::Bitmap backImage;
    screen::Bitmap dimmedBack;
    std::string shotsDirectory;
    Look lastLook;
};

// Two looks a second apart are the same screen, every pixel of it dimmed, and the picture is
// the one the look before the key had, each channel darker by the factor.
void Pause::CheckPausedPicture(const Look& paused, const Look& before)
{
    std::this_thread::sleep_for(PAUSED_APART);
    auto first = screen::GrabScreen(session->Display());
    std::this_thread::sleep_for(PAUSED_APART);
    auto second = screen::GrabScreen(session->Display());
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->rgb == second->rgb)
        << "the paused screen changed in a second" << Evidence(*first, "paused-first")
        << Evidence(*second, "paused-second");
    EXPECT_TRUE(IsDimmed(screen::ExtractPicture(*second, placement)))
        << "a channel above " << DIMMED_MOST << " while paused" << Evidence(*second, "paused");
    EXPECT_FALSE(IsDimmed(before.picture))
        << "the play picture was dark before the pause" << Evidence(before.picture, "before");
    const double same = ShareDimmedFrom(paused.picture, before.picture);
    EXPECT_GE(same, LEAST_SAME_SHARE)
        << "the paused picture is not the last one dimmed" << Evidence(before.picture, "before")
        << Evidence(paused.picture, "paused");
}

// Every enemy after the key that was there at the pause is within the frames the game can have
// run since the key of where the paused picture showed it. Both pictures are judged dimmed, so
// that an enemy's faint edge is lost from both alike.
bool Pause::CheckGoingOn(const Look& paused)
{
    const std::vector<Box> atPause = Enemies(paused.picture, dimmedBack);
    const auto sent = Clock::now();
    EXPECT_TRUE(session->TapKey("Pause", KEY_TAP));
    auto going = LookUntil([](const Image& p) { return !IsDimmed(p); }, SCENE_DEADLINE);
    EXPECT_TRUE(going) << "still dimmed after the key went on" << Evidence(lastLook.picture, "on");
    if (!going) return true;
    // Boxes lie on the sprite grid: a move shows up to a cell more or less.
    const int mostDown =
        static_cast<int>(MillisecondsBetween(sent, going->end) * MAX_FRAME_RATE / 1000) +
        FRAMES_AROUND_KEY + GRID;
    const int mostSideways = mostDown * MOST_SIDEWAYS_PER_FRAME + GRID;
    int followed = 0;
    for (const Box& enemy : Enemies(Dimmed(going->picture), dimmedBack)) {
        // One this near the top may have come, or come back, since.
        if (enemy.top <= mostDown) continue;
        const bool near = std::any_of(atPause.begin(), atPause.end(), [&](const Box& was) {
            const int down = enemy.top - was.top;
            return down >= -GRID && down <= mostDown &&
                   std::abs(enemy.left - was.left) <= mostSideways;
        });
        EXPECT_TRUE(near) << "an enemy at " << enemy.left << "," << enemy.top << " is not within "
                          << mostDown << " rows of one at the pause"
                          << Evidence(paused.picture, "paused") << Evidence(going->picture, "on");
        if (near) ++followed;
    }
    return followed > 0;
}

// Each attempt plays a fresh game, young enough that no enemy can have come down on the ship.
TEST_F(Pause, DimsAndHoldsThePictureGoesOnWhereItStoppedAndEscapeQuits)
{
    bool judged = false;
    for (int attempt = 0; attempt < ATTEMPTS && !judged; ++attempt) {
        program.reset();
        StartProgram();
        if (HasFatalFailure()) return;
        StartGame();
        if (HasFatalFailure()) return;
        std::this_thread::sleep_for(PLAY_BEFORE_PAUSE);
        Look before;
        auto paused = PauseWith("Pause", before);
        ASSERT_TRUE(paused) << "Pause did not dim the picture"
                            << Evidence(lastLook.picture, "pause");
        CheckPausedPicture(*paused, before);
        if (HasFatalFailure()) return;
        judged = CheckGoingOn(*paused);
        if (!judged) std::cout << "[ no enemy to follow ] a fresh game follows" << std::endl;
    }
    ASSERT_TRUE(judged) << "in " << ATTEMPTS << " games no enemy stood both at the pause and after";

    Look before;
    auto paused = PauseWith("p", before);
    ASSERT_TRUE(paused) << "P did not dim the picture" << Evidence(lastLook.picture, "p");
    ASSERT_TRUE(session->KeyDown("Escape"));
    auto code = program->WaitForExit(QUIT_DEADLINE);
    session->KeyUp("Escape");
    ASSERT_TRUE(code) << "still running " << QUIT_DEADLINE.count()
                      << " ms after Escape while paused";
    EXPECT_EQ(*code, 0);
}

}  // namespace
