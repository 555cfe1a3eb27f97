// A long headless run with random keys, lost and busy surfaces and failing restores: no leak, no
// error, the picture whole one frame after each loss. TORVAK_SOAK_FRAMES sets its length.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "app/frame.h"
#include "display/display.h"
#include "platform/ddraw.h"
#include "platform/headless/test_controls.h"
#include "tests/support/frame_driver.h"

namespace {
using testing_controls::FramesShown;

constexpr int DEFAULT_FRAMES = 20000;
constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;
constexpr std::uint32_t SOAK_SEED = 20240611;
// About one loss every five seconds of play, one in three followed by restores that fail.
constexpr int LOSS_CHANCE = 300;
constexpr int RESTORE_FAILS_CHANCE = 3;
constexpr int LONGEST_RESTORE_FAILURE = 6;
constexpr int BUSY_CHANCE = 20;
constexpr int MOST_BUSY_CALLS = 4;
constexpr int KEY_CHANGE_CHANCE = 20;
constexpr int KEYS[] = {VK_LEFT, VK_RIGHT, VK_SPACE};
constexpr int FULL_SETUP_LINES = 11;

int SoakFrames()
{
    const char* frames = std::getenv("TORVAK_SOAK_FRAMES");
    return frames != nullptr && std::atoi(frames) > 0 ? std::atoi(frames) : DEFAULT_FRAMES;
}

// What a restore leaves in a surface, found by restoring one: a surface of its own, lost and
// restored before the program starts, so the check below does not rest on a copied constant.
BYTE RestoredGarbage()
{
    IDirectDraw7* directDraw = nullptr;
    EXPECT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&directDraw), IID_IDirectDraw7,
                                 nullptr),
              S_OK);
    DDSURFACEDESC2 description{};
    description.dwSize = sizeof description;
    description.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    description.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    description.dwWidth = 1;
    description.dwHeight = 1;
    IDirectDrawSurface7* surface = nullptr;
    EXPECT_EQ(directDraw->CreateSurface(&description, &surface, nullptr), S_OK);
    testing_controls::LoseAllSurfaces();
    EXPECT_EQ(surface->Restore(), S_OK);
    BYTE garbage = testing_controls::SurfaceMemory(surface)[0];
    surface->Release();
    directDraw->Release();
    return garbage;
}

bool ShownPictureHolds(BYTE value)
{
    const BYTE* pixels = testing_controls::ShownPixels();
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        if (std::memchr(pixels + y * testing_controls::ShownPitch(), value, SCREEN_WIDTH) !=
            nullptr) {
            return true;
        }
    }
    return false;
}

struct SoakCounts {
    int losses = 0;
    int restoreFailures = 0;
    int busySpells = 0;
    int gamesStarted = 0;
    int framesShown = 0;
};

// The soak's faults and keys for each frame, and the checks on the frame before it.
//
// The check for a whole picture: every restore fills the surfaces it gives back with one value
// that no art or fill of this program shows. The first frame that runs once restores succeed
// draws over the restored back buffer without its first piece, so it may show that value; from
// the next frame on, any pixel of it means a surface that was neither repainted nor reloaded.
// A twin run without faults cannot serve: a frame whose blits fail skips the game's rules, so
// the two runs part ways.
class Soak {
public:
    // `garbage` is found only once the platform is fresh, just before the program starts.
    Soak(int frames, const BYTE& garbage) : frames(frames), garbage(garbage) {}

    void Turn(int turn)
    {
        if (turn > frames) {
            return;
        }
        // Turn 0 comes straight after the set-up: what lives then must live on unchanged.
        if (turn == 0) {
            gdiObjectsAfterSetUp = testing_controls::LiveGdiObjects();
            directDrawObjectsAfterSetUp = testing_controls::LiveDirectDrawObjects();
        } else {
            CheckFrame(turn - 1);
        }
        if (turn == frames) {
            testing_controls::PostHostMessage(WM_CLOSE, 0, 0);
            return;
        }
        PlanFaults(turn);
        PlanKeys();
        testing_controls::AdvanceClock(turn % 3 == 0 ? 16 : 17);
    }

    const SoakCounts& Counts() const { return counts; }

private:
    bool Chance(int oneIn) { return std::uniform_int_distribution<int>(1, oneIn)(random) == 1; }
    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

    void CheckFrame(int frame)
    {
        bool shown = FramesShown() > framesShownBefore;
        framesShownBefore = FramesShown();
        counts.framesShown = framesShownBefore;
        if (frameRanLostForGood) {
            EXPECT_FALSE(shown) << "frame " << frame
                                << " was shown while nothing could be restored";
        } else if (shown && frame != restoringFrame && ShownPictureHolds(garbage)) {
            ADD_FAILURE() << "frame " << frame
                          << " shows restored memory; the loss was met in frame " << restoringFrame;
        }
        EXPECT_EQ(testing_controls::LiveGdiObjects(), gdiObjectsAfterSetUp) << "frame " << frame;
        EXPECT_EQ(testing_controls::LiveDirectDrawObjects(), directDrawObjectsAfterSetUp)
            << "frame " << frame;
        if (scene == SCENE_PLAY && lastScene != SCENE_PLAY) {
            ++counts.gamesStarted;
        }
        lastScene = scene;
    }

    void PlanFaults(int frame)
    {
        if (restoreFailingFrames > 0 && --restoreFailingFrames == 0) {
            testing_controls::SetRestoreFails(false);
        }
        if (Chance(LOSS_CHANCE)) {
            testing_controls::LoseAllSurfaces();
            lossPending = true;
            ++counts.losses;
            if (restoreFailingFrames == 0 && Chance(RESTORE_FAILS_CHANCE)) {
                testing_controls::SetRestoreFails(true);
                restoreFailingFrames = Between(1, LONGEST_RESTORE_FAILURE);
                ++counts.restoreFailures;
            }
        }
        frameRanLostForGood = lossPending && restoreFailingFrames > 0;
        if (lossPending && restoreFailingFrames == 0) {
            restoringFrame = frame;
            lossPending = false;
        }
        if (Chance(BUSY_CHANCE)) {
            IDirectDrawSurface7* const surfaces[] = {primarySurface, backBuffer,   backImageSurface,
                                                     stringsSurface, titleSurface, charSurface};
            int last = static_cast<int>(std::size(surfaces)) - 1;
            testing_controls::MakeSurfaceBusy(surfaces[Between(0, last)],
                                              Between(1, MOST_BUSY_CALLS));
            ++counts.busySpells;
        }
    }

    // Each key held or released for a random stretch, so games start, ships move and shots fly.
    void PlanKeys()
    {
        if (!Chance(KEY_CHANGE_CHANCE)) {
            return;
        }
        for (int key : KEYS) {
            testing_controls::SetKeyDown(key, Chance(2));
        }
    }

    int frames;
    const BYTE& garbage;
    std::mt19937 random{SOAK_SEED};
    SoakCounts counts;
    int framesShownBefore = 0;
    int gdiObjectsAfterSetUp = 0;
    int directDrawObjectsAfterSetUp = 0;
    bool lossPending = false;
    int restoreFailingFrames = 0;
    bool frameRanLostForGood = false;
    int restoringFrame = -1;
    std::uint8_t lastScene = SCENE_TITLE_INIT;
};

TEST(Soak, LostAndBusySurfacesLeaveNoLeakNoErrorAndAWholePicture)
{
    int frames = SoakFrames();
    BYTE garbage = 0;
    Soak soak(frames, garbage);
    auto started = std::chrono::steady_clock::now();
    int code = frames::RunProgram([&](int turn) { soak.Turn(turn); },
                                  [&] { garbage = RestoredGarbage(); }, frames + 10);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(testing_controls::MessageBoxes().empty());
    // The set-up's own lines and nothing else: no reload or copy ever failed.
    const auto& lines = testing_controls::DebugLines();
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(FULL_SETUP_LINES));
    for (const std::string& line : lines) {
        EXPECT_NE(line.find(" OK\n"), std::string::npos) << line;
    }
    EXPECT_EQ(testing_controls::LiveDirectDrawObjects(), 0);
    EXPECT_EQ(testing_controls::LiveGdiObjects(), 0);

    const SoakCounts& counts = soak.Counts();
    // Enough happened for the run to mean something.
    EXPECT_GT(counts.losses, frames / LOSS_CHANCE / 2);
    EXPECT_GT(counts.restoreFailures, 0);
    EXPECT_GT(counts.gamesStarted, 0);
    EXPECT_GT(counts.framesShown, frames / 2);
    std::printf(
        "soak: %d frames in %.1f s, %d shown, %d losses (%d with failing restores), "
        "%d busy spells, %d games, garbage index %d\n",
        frames, seconds, counts.framesShown, counts.losses, counts.restoreFailures,
        counts.busySpells, counts.gamesStarted, garbage);
}
}  // namespace
