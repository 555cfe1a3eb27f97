// The CPU cost of showing one frame, beside a plain copy of its bytes and SDL's own 8-to-32 blit,
// each row converter alone on the same frame, the cost of shrinking it into a window smaller
// than the picture, beside SDL's own linear stretch, and a frame of a few changed rows drawn with
// and without Print Screen's line.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/headless/picture_reference.h"
#include "platform/host/notice_line.h"
#include "platform/host/picture.h"
#include "platform/host/picture_rows.h"

namespace {
// The one display mode's picture.
constexpr int PICTURE_WIDTH = 640;
constexpr int PICTURE_HEIGHT = 480;
constexpr int PIXEL_COUNT = PICTURE_WIDTH * PICTURE_HEIGHT;
constexpr int DEST_PITCH = PICTURE_WIDTH * sizeof(std::uint32_t);
constexpr int WHOLE_PIXELS = 1;
constexpr int PALETTE_SIZE = 256;
constexpr std::uint32_t OPAQUE = 0xFF000000u;
// Mixed content like a play frame: runs of background, sprite edges and scattered values.
constexpr int RUN_LENGTH = 37;
constexpr unsigned NOISE_MULTIPLIER = 2654435761u;
constexpr int NOISE_SHIFT = 24;
// The picture's place in a 600x400 window.
constexpr int SHRUNK_WIDTH = 533;
constexpr int SHRUNK_HEIGHT = 400;

std::vector<BYTE> MixedPicture()
{
    std::vector<BYTE> pixels(PIXEL_COUNT);
    for (int i = 0; i < PIXEL_COUNT; ++i) {
        const bool inRun = (i / RUN_LENGTH) % 2 == 0;
        pixels[i] = inRun ? static_cast<BYTE>(i / RUN_LENGTH)
                          : static_cast<BYTE>((i * NOISE_MULTIPLIER) >> NOISE_SHIFT);
    }
    return pixels;
}

std::vector<PALETTEENTRY> RampPalette()
{
    std::vector<PALETTEENTRY> palette(PALETTE_SIZE);
    for (int i = 0; i < PALETTE_SIZE; ++i) {
        palette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 7),
                      0};
    }
    return palette;
}

void BM_PresentFrame(benchmark::State& state)
{
    const std::vector<BYTE> picture = MixedPicture();
    const std::vector<PALETTEENTRY> palette = RampPalette();
    std::vector<std::uint32_t> dest(PIXEL_COUNT);
    for (auto _ : state) {
        platform::ConvertPicture({picture.data(), PICTURE_WIDTH, PICTURE_HEIGHT, PICTURE_WIDTH},
                                 palette.data(), WHOLE_PIXELS, dest.data(), DEST_PITCH);
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PresentFrame);

// BM_PresentFrame shows only the converter this processor picks; these show each one it can run.
void BM_ConvertRows(benchmark::State& state, platform::RowConverter convert)
{
    const std::vector<BYTE> picture = MixedPicture();
    const std::vector<PALETTEENTRY> palette = RampPalette();
    platform::PaletteTable table;
    for (int i = 0; i < PALETTE_SIZE; ++i) {
        table[i] = OPAQUE | (std::uint32_t{palette[i].peRed} << 16) |
                   (std::uint32_t{palette[i].peGreen} << 8) | palette[i].peBlue;
    }
    std::vector<std::uint32_t> dest(PIXEL_COUNT);
    for (auto _ : state) {
        for (int y = 0; y < PICTURE_HEIGHT; ++y) {
            convert(picture.data() + y * PICTURE_WIDTH, table, PICTURE_WIDTH,
                    dest.data() + y * PICTURE_WIDTH);
        }
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
}

bool RegisterConverterBenchmarks()
{
    benchmark::RegisterBenchmark("BM_ConvertRows/plain", BM_ConvertRows,
                                 platform::ConvertRowByLoads);
    const struct {
        const char* name;
        platform::VectorPath path;
    } paths[] = {{"BM_ConvertRows/avx2", platform::VectorPath::Avx2},
                 {"BM_ConvertRows/avx512", platform::VectorPath::Avx512}};
    for (const auto& path : paths) {
        platform::RowConverter convert = platform::VectorRowConverter(path.path);
        if (convert != nullptr) {
            benchmark::RegisterBenchmark(path.name, BM_ConvertRows, convert);
        }
    }
    return true;
}
const bool converterBenchmarksRegistered = RegisterConverterBenchmarks();

void BM_Memcpy32BitFrame(benchmark::State& state)
{
    const std::vector<std::uint32_t> source(PIXEL_COUNT, 0x00336699u);
    std::vector<std::uint32_t> dest(PIXEL_COUNT);
    for (auto _ : state) {
        std::memcpy(dest.data(), source.data(), PIXEL_COUNT * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy32BitFrame);

void BM_SdlBlit8To32(benchmark::State& state)
{
    std::vector<BYTE> picture = MixedPicture();
    const std::vector<PALETTEENTRY> palette = RampPalette();
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        picture.data(), PICTURE_WIDTH, PICTURE_HEIGHT, 8, PICTURE_WIDTH, SDL_PIXELFORMAT_INDEX8);
    SDL_Surface* dest = SDL_CreateRGBSurfaceWithFormat(0, PICTURE_WIDTH, PICTURE_HEIGHT, 32,
                                                       SDL_PIXELFORMAT_ARGB8888);
    if (source == nullptr || dest == nullptr) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    std::vector<SDL_Color> colours(PALETTE_SIZE);
    for (int i = 0; i < PALETTE_SIZE; ++i) {
        colours[i] = {palette[i].peRed, palette[i].peGreen, palette[i].peBlue, SDL_ALPHA_OPAQUE};
    }
    SDL_SetPaletteColors(source->format->palette, colours.data(), 0, PALETTE_SIZE);
    for (auto _ : state) {
        SDL_BlitSurface(source, nullptr, dest, nullptr);
        benchmark::DoNotOptimize(dest->pixels);
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(dest);
    SDL_FreeSurface(source);
}
BENCHMARK(BM_SdlBlit8To32);

// A whole frame, as after a new palette: nothing of the last one is reused.
void BM_ShrinkFrame(benchmark::State& state)
{
    const std::vector<BYTE> picture = MixedPicture();
    const std::vector<PALETTEENTRY> palette = RampPalette();
    std::vector<std::uint32_t> dest(SHRUNK_WIDTH * SHRUNK_HEIGHT);
    platform::PictureView view;
    platform::SizePictureView(view, PICTURE_WIDTH, PICTURE_HEIGHT, SHRUNK_WIDTH, SHRUNK_HEIGHT);
    for (auto _ : state) {
        platform::ForgetDrawnPicture(view);
        platform::DrawPicture(view, {picture.data(), PICTURE_WIDTH, PICTURE_HEIGHT, PICTURE_WIDTH},
                              palette.data(), dest.data(), SHRUNK_WIDTH * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ShrinkFrame);

// The same with SDL: our conversion, then SDL's linear stretch of the converted picture.
void BM_SdlShrinkLinear(benchmark::State& state)
{
    const std::vector<BYTE> picture = MixedPicture();
    const std::vector<PALETTEENTRY> palette = RampPalette();
    SDL_Surface* converted = SDL_CreateRGBSurfaceWithFormat(0, PICTURE_WIDTH, PICTURE_HEIGHT, 32,
                                                            SDL_PIXELFORMAT_XRGB8888);
    SDL_Surface* dest = SDL_CreateRGBSurfaceWithFormat(0, SHRUNK_WIDTH, SHRUNK_HEIGHT, 32,
                                                       SDL_PIXELFORMAT_XRGB8888);
    if (converted == nullptr || dest == nullptr) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    for (auto _ : state) {
        platform::ConvertPicture({picture.data(), PICTURE_WIDTH, PICTURE_HEIGHT, PICTURE_WIDTH},
                                 palette.data(), WHOLE_PIXELS,
                                 static_cast<std::uint32_t*>(converted->pixels), converted->pitch);
        SDL_SoftStretchLinear(converted, nullptr, dest, nullptr);
        benchmark::DoNotOptimize(dest->pixels);
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(dest);
    SDL_FreeSurface(converted);
}
BENCHMARK(BM_SdlShrinkLinear);

// What the hosts draw each frame: DrawPicture alone, DrawPictureAndLine with no line (the cost of
// every frame), and with a line showing. The frames alternate between two pictures a band of rows
// apart, as sprites moving over a still background.
enum class LineDrawing { Plain, NoLine, Line };
constexpr int CHANGED_TOP = 200;
constexpr int CHANGED_ROWS = 32;

void BM_DrawChangedFrame(benchmark::State& state, LineDrawing drawing)
{
    const std::vector<BYTE> first = MixedPicture();
    std::vector<BYTE> second = first;
    for (int i = CHANGED_TOP * PICTURE_WIDTH; i < (CHANGED_TOP + CHANGED_ROWS) * PICTURE_WIDTH; ++i)
        second[i] = static_cast<BYTE>(second[i] + 1);
    const std::vector<PALETTEENTRY> palette = RampPalette();
    std::vector<std::uint32_t> dest(PIXEL_COUNT);
    platform::PictureView view;
    platform::SizePictureView(view, PICTURE_WIDTH, PICTURE_HEIGHT, PICTURE_WIDTH, PICTURE_HEIGHT);
    notice_line::Line line;
    // The clock stands still, so the line never runs out.
    constexpr std::uint32_t NOW = 0;
    if (drawing == LineDrawing::Line)
        notice_line::ShowReport(line, {"/home/player/Pictures/torvak-20261219-205300.png", "", ""},
                                NOW);
    bool odd = false;
    for (auto _ : state) {
        const platform::Picture picture = {odd ? second.data() : first.data(), PICTURE_WIDTH,
                                           PICTURE_HEIGHT, PICTURE_WIDTH};
        if (drawing == LineDrawing::Plain)
            platform::DrawPicture(view, picture, palette.data(), dest.data(), DEST_PITCH);
        else
            notice_line::DrawPictureAndLine(view, line, picture, palette.data(), dest.data(),
                                            DEST_PITCH, NOW);
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
        odd = !odd;
    }
}
BENCHMARK_CAPTURE(BM_DrawChangedFrame, plain, LineDrawing::Plain);
BENCHMARK_CAPTURE(BM_DrawChangedFrame, no_line, LineDrawing::NoLine);
BENCHMARK_CAPTURE(BM_DrawChangedFrame, line, LineDrawing::Line);
}  // namespace
