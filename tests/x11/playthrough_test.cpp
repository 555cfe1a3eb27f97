// The built program in a real X server, played as a player would: the title, a game from the
// first frame to its end, the title again, a second game minimised and restored, and quitting,
// all judged from screenshots. The enemies come as the clock has it, so a step that needs a live
// ship either keeps it where no enemy reaches, or runs again in a fresh game when chance spoiled
// the one it had.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/play_screen.h"
#include "tests/support/play_steps.h"
#include "tests/support/program_runs.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/x_game.h"
#include "tests/support/x_session.h"

namespace {

using namespace playscreen;
using runs::Clock;
using runs::milliseconds;
using screen::Image;

// A game's first enemy comes down a pixel a frame and re-enters at the top this many frames after
// the start; later ones start at the top after it, so until it re-enters it is the lowest.
constexpr int FIRST_ENEMY_FRAMES = 432;
constexpr int GOING_ON_MOVE = 10;
constexpr milliseconds SCENE_DEADLINE{3000};
constexpr milliseconds MINIMISED_TIME{2000};
constexpr milliseconds UNMAP_DEADLINE{1000};
constexpr milliseconds GOING_ON_TIME{500};

double SecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return MillisecondsBetween(from, to) / 1000;
}

class Playthrough : public testing::Test {
public:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        ASSERT_NE(display, nullptr) << "runs under an X server (scripts/test uses xvfb-run)";
        session.emplace(display);
        game.emplace(*session, std::vector<std::string>{TORVAK_PROGRAM});
        steps.emplace(*game, std::string(TORVAK_BINARY_DIR) + "/playthrough");
        steps->LoadArt();
    }

    // The SDL build takes the whole screen.
    void CheckWindowCoversScreen()
    {
        auto root = session->Grab();
        ASSERT_TRUE(root);
        const xsession::Geometry& geometry = game->WindowGeometry();
        EXPECT_EQ(geometry.left, 0);
        EXPECT_EQ(geometry.top, 0);
        EXPECT_EQ(geometry.width, root->width) << "the window takes the whole screen";
        EXPECT_EQ(geometry.height, root->height) << "the window takes the whole screen";
    }

    void MinimiseAndRestore();
    void TryMinimisingAndRestoring();

    std::optional<xsession::Session> session;
    std::optional<xgame::XGame> game;
    std::optional<playsteps::PlaySteps> steps;
};

// Early in a fresh game the first enemy counts the frames, so it shows whether the game stood
// still while minimised. By the game's rules it re-enters at the top after a fixed count of
// frames and counts no more; a machine slow enough to reach it redoes the step in a fresh game.
void Playthrough::MinimiseAndRestore()
{
    steps->InFreshGames([&] { TryMinimisingAndRestoring(); });
}

void Playthrough::TryMinimisingAndRestoring()
{
    Look start = steps->TakeLook();
    auto before = steps->LowestEnemy(start.picture);
    ASSERT_TRUE(before) << "no enemy on the field" << steps->Evidence(start.picture);
    bool manager = session->HasWindowManager();
    ASSERT_TRUE(session->Minimise(game->Window()));
    auto unmapEnd = Clock::now() + UNMAP_DEADLINE;
    while (manager && session->WindowViewable(game->Window()) && Clock::now() < unmapEnd)
        std::this_thread::sleep_for(milliseconds{20});
    bool minimised = !session->WindowViewable(game->Window());
    auto unmapped = Clock::now();
    RecordProperty("minimised", minimised ? "yes" : "no: nobody acted on the request");
    std::this_thread::sleep_for(MINIMISED_TIME);
    Clock::time_point restoring;
    if (minimised) {
        const Image& hidden = steps->TakeLook().picture;
        EXPECT_FALSE(LooksLikePlay(hidden))
            << "the play picture stayed on the screen while minimised" << steps->Evidence(hidden);
        restoring = Clock::now();
        ASSERT_TRUE(session->Restore(game->Window()));
    } else {
        // With no window manager nobody acts on the request: the window stays and plays on.
        EXPECT_FALSE(manager) << "the window manager did not minimise the window";
    }
    session->Focus(game->Window());
    auto back = steps->LookUntil(LooksLikePlay, SCENE_DEADLINE);
    ASSERT_TRUE(back) << "no play frame after restoring"
                      << steps->Evidence(steps->LastLook().picture);
    std::this_thread::sleep_for(GOING_ON_TIME);
    Look later = steps->TakeLook();
    if (steps->MostFramesPlayedBy(later.end) >= FIRST_ENEMY_FRAMES) {
        steps->Redo("the first enemy re-entered at the top", later.picture);
        return;
    }
    auto after = steps->LowestEnemy(back->picture);
    ASSERT_TRUE(after) << "no enemy after restoring" << steps->Evidence(back->picture);
    auto goingOn = steps->LowestEnemy(later.picture);
    ASSERT_TRUE(goingOn) << "no enemy after restoring" << steps->Evidence(later.picture);
    EXPECT_GE(goingOn->top - after->top, GOING_ON_MOVE)
        << "the game did not go on after restoring" << steps->Evidence(later.picture);
    int moved = after->top - before->top;
    if (minimised) {
        // Frames ran only before the window went and after it was asked back.
        double running =
            SecondsBetween(start.start, unmapped) + SecondsBetween(restoring, back->end);
        int mostMoved = static_cast<int>(running * MAX_FRAME_RATE +
                                         MINIMISED_TIME.count() * SHIP_STEPS_PER_SECOND / 2000);
        EXPECT_LE(moved, mostMoved)
            << "the game ran on while minimised: the first enemy came " << moved
            << " pixels down in " << running << " s of showing" << steps->Evidence(back->picture);
    } else {
        // Judged against the game's own pace just after, on the same machine under the same load:
        // a game that stood still for part of the time came down at less than half of it.
        const double seconds = SecondsBetween(start.end, back->start);
        const double pace = (goingOn->top - after->top) / SecondsBetween(back->start, later.end);
        EXPECT_GE(moved, seconds * pace / 2)
            << "the game stopped though the window stayed: the first enemy came " << moved
            << " pixels down in " << seconds << " s, against " << pace << " a second after"
            << steps->Evidence(back->picture);
    }
}

TEST_F(Playthrough, TitleGameGameOverTitleSecondGameAndQuit)
{
    playsteps::PlaySteps& play = *steps;
    std::vector<playsteps::PlaySteps::Step> run = {
        {"start the program", [&] { play.StartProgram(); }},
        {"the window covers the screen", [&] { CheckWindowCoversScreen(); }},
        {"the title", [&] { play.CheckTitle(); }},
    };
    auto oneGame = play.OneGame();
    run.insert(run.end(), oneGame.begin(), oneGame.end());
    run.insert(run.end(), {
                              {"Space starts a second game", [&] { play.StartGame(); }},
                              {"minimise and restore", [&] { MinimiseAndRestore(); }},
                              {"Escape quits", [&] { play.QuitWithEscape(); }},
                          });
    play.Run(run);
}

}  // namespace
