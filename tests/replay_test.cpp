// A whole run headless from program start: a fixed script of per-frame keys and clock values
// plays a game through a kill of each pattern and the ship's death back to the title, then
// starts a second game.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "app/frame.h"
#include "game/game_state.h"
#include "platform/headless/test_controls.h"
#include "tests/support/frame_driver.h"
#include "tests/support/headless_game.h"

namespace {
constexpr std::int64_t CALENDAR_SECONDS = 1700000000;
constexpr DWORD FIRST_CLOCK = 1000;
constexpr DWORD FRAME_MILLISECONDS = 16;

// Run-length segments of the keys held, one frame per idle turn: L Left, R Right, S Space.
struct Segment {
    int frames;
    const char* keys;
};

const Segment SCRIPT[] = {
    {30, ""},   {1, "S"},  {1, ""},    {7, "L"},   {4, "LS"}, {124, "S"}, {178, ""},  {45, "R"},
    {2, "RS"},  {7, "LS"}, {107, "L"}, {152, ""},  {61, "R"}, {4, "RS"},  {107, "S"}, {141, ""},
    {114, "R"}, {3, "RS"}, {3, "S"},   {2, "LS"},  {1, "S"},  {2, "LS"},  {1, "S"},   {2, "LS"},
    {1, "S"},   {2, "LS"}, {1, "S"},   {2, "LS"},  {1, "S"},  {2, "LS"},  {1, "S"},   {2, "LS"},
    {1, "S"},   {2, "LS"}, {1, "S"},   {2, "LS"},  {1, "S"},  {2, "LS"},  {1, "S"},   {2, "LS"},
    {1, "S"},   {2, "LS"}, {1, "S"},   {2, "LS"},  {1, "S"},  {2, "LS"},  {1, "S"},   {2, "LS"},
    {1, "S"},   {2, "LS"}, {1, "S"},   {2, "LS"},  {1, "S"},  {2, "LS"},  {1, "S"},   {2, "LS"},
    {1, "S"},   {2, "LS"}, {1, "S"},   {2, "LS"},  {1, "S"},  {2, "LS"},  {1, "S"},   {2, "LS"},
    {1, "S"},   {2, "LS"}, {1, "S"},   {2, "LS"},  {1, "S"},  {2, "LS"},  {1, "S"},   {2, "LS"},
    {1, "S"},   {2, "LS"}, {1, "S"},   {2, "LS"},  {1, "S"},  {2, "LS"},  {1, "S"},   {2, "LS"},
    {1, "S"},   {2, "LS"}, {1, "S"},   {2, "LS"},  {1, "S"},  {2, "LS"},  {1, "S"},   {2, "LS"},
    {1, "S"},   {2, "LS"}, {1, "S"},   {2, "LS"},  {1, "S"},  {2, "LS"},  {1, "S"},   {2, "LS"},
    {1, "S"},   {2, "LS"}, {1, "S"},   {2, "LS"},  {1, "S"},  {2, "LS"},  {1, "S"},   {2, "LS"},
    {1, "S"},   {2, "LS"}, {1, "S"},   {2, "LS"},  {1, "S"},  {2, "LS"},  {1, "S"},   {2, "LS"},
    {1, "S"},   {2, "LS"}, {1, "S"},   {2, "LS"},  {1, "S"},  {2, "LS"},  {44, ""},   {39, "R"},
    {2, "RS"},  {1, "S"},  {6, "LS"},  {109, "L"}, {156, ""}, {79, "L"},  {3, "LS"},  {2, "S"},
    {2, "RS"},  {1, "S"},  {2, "RS"},  {1, "S"},   {2, "RS"}, {1, "S"},   {2, "RS"},  {1, "S"},
    {2, "RS"},  {1, "S"},  {2, "RS"},  {1, "S"},   {2, "RS"}, {1, "S"},   {2, "RS"},  {1, "S"},
    {2, "RS"},  {1, "S"},  {2, "RS"},  {1, "S"},   {2, "RS"}, {1, "S"},   {2, "RS"},  {1, "S"},
    {2, "RS"},  {1, "S"},  {2, "RS"},  {1, "S"},   {2, "RS"}, {1, "S"},   {2, "RS"},  {1, "S"},
    {2, "RS"},  {1, "S"},  {2, "RS"},  {1, "S"},   {2, "RS"}, {1, "S"},   {2, "RS"},  {1, "S"},
    {2, "RS"},  {1, "S"},  {2, "RS"},  {1, "S"},   {2, "RS"}, {1, "S"},   {2, "RS"},  {1, "S"},
    {2, "RS"},  {1, "S"},  {2, "RS"},  {1, "S"},   {2, "RS"}, {1, "S"},   {2, "RS"},  {1, "S"},
    {2, "RS"},  {1, "S"},  {2, "RS"},  {1, "S"},   {2, "RS"}, {1, "S"},   {2, "RS"},  {1, "S"},
    {2, "RS"},  {1, "S"},  {2, "RS"},  {1, "S"},   {2, "RS"}, {1, "S"},   {2, "RS"},  {1, "S"},
    {2, "RS"},  {1, "S"},  {2, "RS"},  {1, "S"},   {2, "RS"}, {1, "S"},   {2, "RS"},  {1, "S"},
    {2, "RS"},  {1, "S"},  {2, "RS"},  {1, "S"},   {2, "RS"}, {1, "S"},   {2, "RS"},  {1, "S"},
    {2, "RS"},  {1, "S"},  {2, "RS"},  {1, "S"},   {2, "RS"}, {1, "S"},   {2, "RS"},  {1, "S"},
    {2, "RS"},  {1, "S"},  {2, "RS"},  {1, "S"},   {2, "RS"}, {1, "S"},   {2, "RS"},  {1, "S"},
    {2, "RS"},  {1, "S"},  {2, "RS"},  {1, "S"},   {2, "RS"}, {1, "S"},   {2, "RS"},  {1, "S"},
    {2, "RS"},  {59, ""},  {25, "R"},  {813, ""},  {1, "S"},  {2, ""}};

// What the turn finds, left by the frame of the turn before. A digest of 0 is not checked; the
// others are of the whole front buffer and change with the art.
struct Checkpoint {
    int turn;
    std::uint8_t scene;
    int score;
    int life;
    int enemiesInFlight;
    std::uint64_t digest;
};

// The kills, in order: straight (100), wave (300), straight, veer left (two hits, 200), wave,
// veer right (two hits, 200); then the ship is hit, explodes, and the title returns. Space on
// the title starts the second game afresh: no score, and only its own first enemy in flight.
const Checkpoint CHECKPOINTS[] = {
    {1, SCENE_TITLE, 0, 0, 0, 16899499613356178349u},
    {31, SCENE_PLAY_INIT, 0, 0, 0, 0},
    {32, SCENE_PLAY, 0, LIFE_PLAYING, 1, 0},
    {40, SCENE_PLAY, 0, LIFE_PLAYING, 1, 17420182390391178629u},
    {166, SCENE_PLAY, 0, LIFE_PLAYING, 1, 0},
    {167, SCENE_PLAY, 100, LIFE_PLAYING, 0, 0},
    {506, SCENE_PLAY, 400, LIFE_PLAYING, 0, 0},
    {830, SCENE_PLAY, 500, LIFE_PLAYING, 0, 0},
    {1000, SCENE_PLAY, 500, LIFE_PLAYING, 1, 13646998933145579698u},
    {1240, SCENE_PLAY, 700, LIFE_PLAYING, 0, 0},
    {1441, SCENE_PLAY, 1000, LIFE_PLAYING, 0, 0},
    {1851, SCENE_PLAY, 1200, LIFE_PLAYING, 0, 0},
    {2317, SCENE_PLAY, 1200, LIFE_PLAYING, 2, 0},
    {2318, SCENE_PLAY, 1200, LIFE_EXPLODING, 2, 3737685438137030528u},
    {2413, SCENE_PLAY, 1200, LIFE_EXPLODING, 2, 0},
    {2414, SCENE_PLAY, 1200, LIFE_GAME_OVER, 2, 0},
    {2500, SCENE_PLAY, 1200, LIFE_GAME_OVER, 2, 4483633942650328587u},
    {2726, SCENE_PLAY, 1200, LIFE_GAME_OVER, 3, 0},
    {2727, SCENE_TITLE_INIT, 1200, LIFE_GAME_OVER, 3, 0},
    {2728, SCENE_TITLE, 1200, LIFE_GAME_OVER, 3, 1758512224238250327u},
    {2748, SCENE_TITLE, 1200, LIFE_GAME_OVER, 3, 0},
    {2749, SCENE_PLAY_INIT, 1200, LIFE_GAME_OVER, 3, 0},
    {2750, SCENE_PLAY, 0, LIFE_PLAYING, 1, 0},
};

int EnemiesInFlight()
{
    int inFlight = 0;
    for (const Actor& enemy : enemies) {
        inFlight += enemy.life > 0 ? 1 : 0;
    }
    return inFlight;
}

// The keys of every frame of the script, in order.
std::vector<const char*> KeysPerFrame()
{
    std::vector<const char*> keys;
    for (const Segment& segment : SCRIPT) {
        keys.insert(keys.end(), static_cast<std::size_t>(segment.frames), segment.keys);
    }
    return keys;
}

TEST(ReplayTest, WholeGameBackToTheTitleThenASecondGame)
{
    const std::vector<const char*> keys = KeysPerFrame();
    std::size_t next = 0;
    int code = frames::RunProgram(
        [&](int turn) {
            if (next < std::size(CHECKPOINTS) && CHECKPOINTS[next].turn == turn) {
                const Checkpoint& checkpoint = CHECKPOINTS[next++];
                SCOPED_TRACE(turn);
                EXPECT_EQ(scene, checkpoint.scene);
                EXPECT_EQ(player.points, checkpoint.score);
                EXPECT_EQ(player.life, checkpoint.life);
                EXPECT_EQ(EnemiesInFlight(), checkpoint.enemiesInFlight);
                if (checkpoint.digest != 0) {
                    EXPECT_EQ(headless::ShownDigest(), checkpoint.digest);
                }
            }
            if (turn == static_cast<int>(keys.size())) {
                testing_controls::PostHostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
                return;
            }
            testing_controls::SetClock(FIRST_CLOCK + FRAME_MILLISECONDS * static_cast<DWORD>(turn));
            const char* held = keys[static_cast<std::size_t>(turn)];
            testing_controls::SetKeyDown(VK_LEFT, std::strchr(held, 'L') != nullptr);
            testing_controls::SetKeyDown(VK_RIGHT, std::strchr(held, 'R') != nullptr);
            testing_controls::SetKeyDown(VK_SPACE, std::strchr(held, 'S') != nullptr);
        },
        [] { testing_controls::SetCalendarSeconds(CALENDAR_SECONDS); });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(next, std::size(CHECKPOINTS));
}
}  // namespace
