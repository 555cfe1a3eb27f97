// The pause key's steps in a real window.
#include "tests/support/pause_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "platform/host/pausing.h"

namespace pausesteps {
namespace {

using namespace playscreen;
using runs::Clock;
using runs::milliseconds;
using screen::Image;
using screen::Rgb;

// No channel of the dimmed palette comes above the dimmed white.
constexpr int DIMMED_MOST = 255 * pausing::DIM_NUMERATOR / pausing::DIM_DENOMINATOR;
// Between the look before the key and the paused frame the sprites, the frame-rate line and the
// score may change; everything else is the same picture, dimmed.
constexpr double LEAST_SAME_SHARE = 0.95;
// A wave enemy goes up to 2.6 pixels sideways a frame, every other enemy at most one.
constexpr int MOST_SIDEWAYS_PER_FRAME = 3;
// Frames the game may run after the key is on its way and before the look is taken.
constexpr int FRAMES_AROUND_KEY = 2;

constexpr milliseconds SCENE_DEADLINE{5000};
constexpr milliseconds KEY_TAP{20};
constexpr milliseconds PLAY_BEFORE_PAUSE{500};
constexpr milliseconds PAUSED_APART{1000};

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

}  // namespace

PauseSteps::PauseSteps(xsession::Session& session, playsteps::PlaySteps& steps)
    : PauseSteps(Display{[&session](const std::string& key, runs::milliseconds hold) {
                             return session.TapKey(key, hold);
                         },
                         [&session] { return session.Grab(); }},
                 steps)
{
}

PauseSteps::PauseSteps(Display display, playsteps::PlaySteps& steps)
    : display(std::move(display)), steps(steps)
{
    auto back = screen::ReadArt("BACKIMG");
    if (!back) {
        ADD_FAILURE() << "the art under TORVAK_SOURCE_DIR";
        return;
    }
    dimmedBack = *back;
    for (Rgb& colour : dimmedBack.colours)
        colour = {Dim(colour.red), Dim(colour.green), Dim(colour.blue)};
}

std::vector<playsteps::PlaySteps::Step> PauseSteps::Steps()
{
    return {
        {"Pause dims and holds the picture, and the game goes on where it stopped",
         [this] { steps.InFreshGames([this] { TryPausing(); }); }},
        {"P pauses and Escape quits while paused", [this] { QuitWhilePaused(); }},
    };
}

std::optional<Look> PauseSteps::PauseWith(const std::string& key, Look& before)
{
    before = steps.TakeLook();
    EXPECT_TRUE(display.tapKey(key, KEY_TAP));
    return steps.LookUntil(IsDimmed, SCENE_DEADLINE);
}

void PauseSteps::TryPausing()
{
    std::this_thread::sleep_for(PLAY_BEFORE_PAUSE);
    Look before;
    auto paused = PauseWith("Pause", before);
    ASSERT_TRUE(paused) << "Pause did not dim the picture"
                        << steps.Evidence(steps.LastLook().picture);
    CheckPausedPicture(*paused, before);
    if (testing::Test::HasFatalFailure()) return;
    if (!CheckGoingOn(*paused))
        steps.Redo("no enemy stood both at the pause and after", paused->picture);
}

// Two screenshots a second apart are the same, the picture dimmed, and it is the one the look
// before the key had, each channel darker by the factor.
void PauseSteps::CheckPausedPicture(const Look& paused, const Look& before)
{
    std::this_thread::sleep_for(PAUSED_APART);
    auto first = display.grab();
    std::this_thread::sleep_for(PAUSED_APART);
    auto second = display.grab();
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->rgb == second->rgb) << "the paused screen changed in a second"
                                           << steps.Evidence(*first) << steps.Evidence(*second);
    const Image& now = steps.TakeLook().picture;
    EXPECT_TRUE(IsDimmed(now)) << "a channel above " << DIMMED_MOST << " while paused"
                               << steps.Evidence(now);
    EXPECT_FALSE(IsDimmed(before.picture))
        << "the play picture was dark before the pause" << steps.Evidence(before.picture);
    EXPECT_GE(ShareDimmedFrom(paused.picture, before.picture), LEAST_SAME_SHARE)
        << "the paused picture is not the last one dimmed" << steps.Evidence(before.picture)
        << steps.Evidence(paused.picture);
}

// Every enemy after the key that was there at the pause is within the frames the game can have
// run since the key of where the paused picture showed it. Both pictures are judged dimmed, so
// that an enemy's faint edge is lost from both alike.
bool PauseSteps::CheckGoingOn(const Look& paused)
{
    const std::vector<Box> atPause = Enemies(paused.picture, dimmedBack);
    const auto sent = Clock::now();
    EXPECT_TRUE(display.tapKey("Pause", KEY_TAP));
    auto going = steps.LookUntil([](const Image& p) { return !IsDimmed(p); }, SCENE_DEADLINE);
    EXPECT_TRUE(going) << "still dimmed after the key went on"
                       << steps.Evidence(steps.LastLook().picture);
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
                          << steps.Evidence(paused.picture) << steps.Evidence(going->picture);
        if (near) ++followed;
    }
    return followed > 0;
}

// P pauses too, and Escape still reaches the game.
void PauseSteps::QuitWhilePaused()
{
    Look before;
    auto paused = PauseWith("p", before);
    ASSERT_TRUE(paused) << "P did not dim the picture" << steps.Evidence(steps.LastLook().picture);
    steps.QuitWithEscape();
}

}  // namespace pausesteps
