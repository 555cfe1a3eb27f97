// Whole frames of the game on the headless host: a play frame, a title frame, a game-over frame,
// and the first frame of a fresh run with its set-up.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "app/frame.h"
#include "display/display.h"
#include "game/enemies.h"
#include "game/game_state.h"
#include "game/play.h"
#include "platform/headless/font_probes.h"
#include "platform/headless/test_controls.h"
#include "platform/kernel.h"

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

// Fresh runs a first-frame figure averages: each is a whole set-up.
constexpr int FRESH_RUNS = 20;

// What one fresh run took: its set-up, and then its first frame.
struct FirstFrameTimes {
    double setUpSeconds;
    double frameSeconds;
};

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// In this process, as a new run of the game: the display set up, then one frame of the ship at
// that life, each timed.
FirstFrameTimes TimeFirstFrame(int shipLife)
{
    auto start = std::chrono::steady_clock::now();
    Game game;
    const double setUp = SecondsSince(start);
    PutBack(MakePlayState(shipLife));
    start = std::chrono::steady_clock::now();
    RunFrame(game.window);
    const double frame = SecondsSince(start);
    return {setUp, game.ready && testing_controls::FramesShown() > 0 ? frame : -1.0};
}

// A child forked before any face was opened times it, so that every run starts with the fonts
// as cold as a new program's (only the system's file cache stays warm).
bool TimeInFreshProcess(int shipLife, FirstFrameTimes& times)
{
    int channel[2];
    if (pipe(channel) != 0) {
        return false;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const FirstFrameTimes measured = TimeFirstFrame(shipLife);
        const bool sent = write(channel[1], &measured, sizeof measured) == sizeof measured;
        _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    const bool read = child > 0 && ::read(channel[0], &times, sizeof times) == sizeof times;
    close(channel[0]);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0 && read && times.frameSeconds >= 0;
}

// The first frame of a run: a play frame, or the game-over frame, the first that draws text.
// The set-up before it is the counter setup_ms. Run these alone: once another benchmark of this
// program has opened a face, no child starts cold.
void RunFirstFrames(benchmark::State& state, int shipLife)
{
    if (platform::OpenFaceCount() != 0) {
        state.SkipWithError("faces were opened before: run the first-frame benchmarks alone");
        return;
    }
    double setUpSeconds = 0;
    for (auto _ : state) {
        FirstFrameTimes times{};
        if (!TimeInFreshProcess(shipLife, times)) {
            state.SkipWithError("a fresh run did not show its first frame");
            return;
        }
        state.SetIterationTime(times.frameSeconds);
        setUpSeconds += times.setUpSeconds;
    }
    state.counters["setup_ms"] =
        benchmark::Counter(setUpSeconds * 1000, benchmark::Counter::kAvgIterations);
}

void BM_FirstPlayFrame(benchmark::State& state)
{
    RunFirstFrames(state, LIFE_PLAYING);
}
BENCHMARK(BM_FirstPlayFrame)
    ->UseManualTime()
    ->Iterations(FRESH_RUNS)
    ->Unit(benchmark::kMicrosecond);

void BM_FirstTextFrame(benchmark::State& state)
{
    RunFirstFrames(state, LIFE_GAME_OVER);
}
BENCHMARK(BM_FirstTextFrame)
    ->UseManualTime()
    ->Iterations(FRESH_RUNS)
    ->Unit(benchmark::kMicrosecond);
}  // namespace
