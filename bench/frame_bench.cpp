// Whole frames of the game on the headless host: a play frame, a title frame, a game-over frame.
#include <benchmark/benchmark.h>

#include <cstring>

#include "app/frame.h"
#include "display/display.h"
#include "game/enemies.h"
#include "game/game_state.h"
#include "game/play.h"
#include "platform/kernel.h"
#include "platform/headless/test_controls.h"

namespace {
constexpr DWORD CLOCK = 100000;
constexpr const char* FPS_LINE = "0060 FPS";
constexpr int SCORE = 12300;
constexpr double SHIP_X = 300.0;
constexpr double SHOT_X = 520.0;
constexpr double SHOT_Y = 60.0;
constexpr double ENEMY_SPACING = 80.0;
constexpr int ENEMY_PATTERNS[MAX_ENEMIES] = {PATTERN_STRAIGHT, PATTERN_VEER_RIGHT,
                                             PATTERN_VEER_LEFT, PATTERN_WAVE, PATTERN_STRAIGHT};

// The play state one frame starts from, put back before every frame so each one does the same
// work: five enemies in the field, the shot in flight clear of them, the ship playing.
struct PlayState {
    Actor player;
    Actor shot;
    Actor enemies[MAX_ENEMIES];
};

// The window and the display as the program takes them.
class Game {
public:
    Game()
    {
        ReleaseDisplayObjects();
        testing_controls::ResetPlatform();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "TORVAK";
        RegisterClassA(&windowClass);
        window = CreateWindowExA(WS_EX_TOPMOST, "TORVAK", "TORVAK", WS_OVERLAPPEDWINDOW, 0, 0, 640,
                                 480, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ShowWindow(window, SW_SHOWNORMAL);
        ready = window != nullptr && InitDirectDraw(window) == 0;
        testing_controls::SetClock(CLOCK);
        now = CLOCK;
        lastFpsTime = CLOCK;
        std::strcpy(fpsText, FPS_LINE);
    }
    ~Game()
    {
        ReleaseDisplayObjects();
        DestroyWindow(window);
    }

    HWND window = nullptr;
    bool ready = false;
};

PlayState MakePlayState(int shipLife)
{
    StartPlay(nullptr);
    player.x = SHIP_X;
    player.life = shipLife;
    player.points = SCORE;
    player.lastFrameTime = CLOCK;
    shot.x = SHOT_X;
    shot.y = SHOT_Y;
    shot.life = 1;
    for (int slot = 0; slot < MAX_ENEMIES; ++slot) {
        SpawnEnemy(enemies[slot], ENEMY_PATTERNS[slot]);
        enemies[slot].y = ENEMY_SPACING * slot;
    }
    PlayState state{player, shot, {}};
    std::memcpy(state.enemies, enemies, sizeof enemies);
    return state;
}

void PutBack(const PlayState& state)
{
    player = state.player;
    shot = state.shot;
    std::memcpy(enemies, state.enemies, sizeof enemies);
    scene = SCENE_PLAY;
    lastSpawnTime = CLOCK;
}

void RunPlayFrames(benchmark::State& state, int shipLife)
{
    Game game;
    if (!game.ready) {
        state.SkipWithError("the display could not be set up");
        return;
    }
    PlayState start = MakePlayState(shipLife);
    for (auto _ : state) {
        PutBack(start);
        RunFrame(game.window);
        benchmark::ClobberMemory();
    }
    if (testing_controls::FramesShown() == 0 || scene != SCENE_PLAY) {
        state.SkipWithError("the frames were not shown");
    }
}

void BM_PlayFrame(benchmark::State& state)
{
    RunPlayFrames(state, LIFE_PLAYING);
}
BENCHMARK(BM_PlayFrame);

void BM_GameOverFrame(benchmark::State& state)
{
    RunPlayFrames(state, LIFE_GAME_OVER);
}
BENCHMARK(BM_GameOverFrame);

void BM_TitleFrame(benchmark::State& state)
{
    Game game;
    if (!game.ready) {
        state.SkipWithError("the display could not be set up");
        return;
    }
    scene = SCENE_TITLE_INIT;
    RunFrame(game.window);
    for (auto _ : state) {
        RunFrame(game.window);
        benchmark::ClobberMemory();
    }
    if (testing_controls::FramesShown() == 0 || scene != SCENE_TITLE) {
        state.SkipWithError("the frames were not shown");
    }
}
BENCHMARK(BM_TitleFrame);
}  // namespace
