// Print Screen is served inside a flip: its save must fit in the frame's spare time, well under
// the 16.7 ms of a frame.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/screenshot.h"
#include "platform/linux/screenshot_file.h"

namespace {
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int ENTRIES = 256;
constexpr int STAR_SPACING = 37;

// A play-like picture: a flat field with scattered stars, as the game's own frames are.
void BM_SaveScreenshot(benchmark::State& state)
{
    std::vector<BYTE> pixels(WIDTH * HEIGHT, 17);
    for (std::size_t i = 0; i < pixels.size(); i += STAR_SPACING) pixels[i] = 200;
    std::vector<PALETTEENTRY> palette(ENTRIES);
    const auto folder =
        std::filesystem::temp_directory_path() / ("torvak_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // Each save names its file on standard error; a thousand such lines would bury the figures.
    const int savedError = dup(STDERR_FILENO);
    const int nowhere = open("/dev/null", O_WRONLY);
    dup2(nowhere, STDERR_FILENO);
    for (auto _ : state) {
        std::string path =
            screenshot::SaveIn(folder, std::tm{}, {pixels.data(), WIDTH, HEIGHT, WIDTH},
                               palette.data(), screenshot_file::WritePng)
                .saved;
        state.PauseTiming();
        std::filesystem::remove(path);
        state.ResumeTiming();
    }
    dup2(savedError, STDERR_FILENO);
    close(savedError);
    close(nowhere);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SaveScreenshot)->Unit(benchmark::kMillisecond);
}  // namespace
