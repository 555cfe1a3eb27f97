// Five seconds of flips through the SDL host in a real X server: frame rate, the spread of the
// intervals between flips, and the processor time the program used.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/picture.h"

namespace {
using Clock = std::chrono::steady_clock;

constexpr int DEFAULT_SECONDS = 5;
// The one display mode's picture.
constexpr int PICTURE_WIDTH = 640;
constexpr int PICTURE_HEIGHT = 480;
constexpr int PALETTE_SIZE = 256;
// PHASES times PHASE_STEP equals BAND_WIDTH, so the band edges keep moving by 2 pixels when the
// cycle wraps. The indices then fall back by one: from phase 7 to phase 0, 14 of every 16 pixels
// change, against 2 of 16 at the other steps.
constexpr int BAND_WIDTH = 16;
constexpr int PHASES = 8;
constexpr int PHASE_STEP = 2;
constexpr double TARGET_FRAMES_PER_SECOND = 60.0;
constexpr double FRAME_RATE_TOLERANCE = 0.5;
constexpr double TARGET_INTERVAL_MS = 1000.0 / TARGET_FRAMES_PER_SECOND;
constexpr double INTERVAL_TOLERANCE_MS = 1.5;
constexpr double PROCESSOR_LIMIT_PERCENT = 10.0;
constexpr double MEDIAN = 0.5;
constexpr double PERCENTILE_99 = 0.99;
constexpr double PERCENT = 100.0;
constexpr double MICROSECONDS_PER_SECOND = 1e6;

// Diagonal bands, drawn ahead in a few phases so that frames differ while the drawing itself
// stays out of the measured processor time.
std::vector<std::vector<BYTE>> TestPictures()
{
    std::vector<std::vector<BYTE>> pictures(PHASES);
    for (int phase = 0; phase < PHASES; ++phase) {
        pictures[phase].resize(PICTURE_WIDTH * PICTURE_HEIGHT);
        for (int y = 0; y < PICTURE_HEIGHT; ++y) {
            for (int x = 0; x < PICTURE_WIDTH; ++x) {
                // The highest index is (639 + 479 + 14) / 16 = 70, so the cast loses nothing and
                // each index has a palette entry.
                pictures[phase][y * PICTURE_WIDTH + x] =
                    static_cast<BYTE>((x + y + phase * PHASE_STEP) / BAND_WIDTH);
            }
        }
    }
    return pictures;
}

std::vector<PALETTEENTRY> TestPalette()
{
    std::vector<PALETTEENTRY> palette(PALETTE_SIZE);
    for (int i = 0; i < PALETTE_SIZE; ++i) {
        // The green product wraps modulo 256, so entry 100 gets 300 - 256 = 44. The casts are
        // needed because braces refuse a narrowing from int.
        palette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i * 3), static_cast<BYTE>(255 - i),
                      0};
    }
    return palette;
}

// User and system time of the whole process, summed over its threads, so a difference of two calls
// can exceed the wall time between them.
double ProcessorSeconds()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + time.tv_usec / MICROSECONDS_PER_SECOND;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Takes its own copy to sort, so the caller's intervals stay in frame order. The values must not
// be empty. The index is rounded down, with no interpolation: for 300 values and 0.99 it is 296,
// from 296.01.
double Percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

const char* Verdict(bool met)
{
    return met ? "met" : "MISSED";
}
}  // namespace

// One argument: how many seconds to run, for watching the process from outside for longer.
int main(int argc, char** argv)
{
    const auto runTime = std::chrono::seconds(argc > 1 ? std::atoi(argv[1]) : DEFAULT_SECONDS);
    if (!host::OpenWindow("TORVAK", PICTURE_WIDTH, PICTURE_HEIGHT)) {
        return 1;
    }
    host::ShowWindow();
    const std::vector<std::vector<BYTE>> pictures = TestPictures();
    const std::vector<PALETTEENTRY> palette = TestPalette();

    // The first flip lays out the screen; the measured run starts after it.
    host::PresentPicture(pictures[0].data(), PICTURE_WIDTH, PICTURE_HEIGHT, PICTURE_WIDTH,
                         palette.data(), nullptr);
    // Read after the pictures are drawn and the first flip is done, so neither counts as processor
    // use.
    const double processorStart = ProcessorSeconds();
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    std::vector<double> intervalsMs;
    // Starts at 1 because picture 0 is already on show. The loop has no wait of its own, so its
    // pace is whatever the host calls give it.
    for (int frame = 1; last - start < runTime; ++frame) {
        host::PumpEvents();
        host::PresentPicture(pictures[frame % PHASES].data(), PICTURE_WIDTH, PICTURE_HEIGHT,
                             PICTURE_WIDTH, palette.data(), nullptr);
        const Clock::time_point now = Clock::now();
        intervalsMs.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    }
    // Measured to the last flip and not to the present moment, so the frame rate is exactly the
    // inverse of the mean interval.
    const double elapsedSeconds = std::chrono::duration<double>(last - start).count();
    // Evaluated before the window is destroyed, which keeps the teardown out of the figure.
    const double processorPercent =
        PERCENT * (ProcessorSeconds() - processorStart) / elapsedSeconds;
    host::DestroyWindow();

    const double framesPerSecond = static_cast<double>(intervalsMs.size()) / elapsedSeconds;
    const double median = Percentile(intervalsMs, MEDIAN);
    const double slowest99 = Percentile(intervalsMs, PERCENTILE_99);
    std::printf(
        "frames per second     %7.2f  (target %.1f +- %.1f: %s)\n", framesPerSecond,
        TARGET_FRAMES_PER_SECOND, FRAME_RATE_TOLERANCE,
        Verdict(std::abs(framesPerSecond - TARGET_FRAMES_PER_SECOND) <= FRAME_RATE_TOLERANCE));
    std::printf("median interval       %7.2f ms\n", median);
    // The check is two-sided: about 15.2 to 18.2 ms passes, so a 99th percentile that is too short
    // misses as well.
    std::printf("99th pct interval     %7.2f ms  (target %.1f +- %.1f ms: %s)\n", slowest99,
                TARGET_INTERVAL_MS, INTERVAL_TOLERANCE_MS,
                Verdict(std::abs(slowest99 - TARGET_INTERVAL_MS) <= INTERVAL_TOLERANCE_MS));
    std::printf("processor use         %7.2f %% of one core  (target under %.0f %%: %s)\n",
                processorPercent, PROCESSOR_LIMIT_PERCENT,
                Verdict(processorPercent < PROCESSOR_LIMIT_PERCENT));
    // A missed target shows only in the printed text; the exit status still reports success.
    return 0;
}
