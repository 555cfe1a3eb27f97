// The CPU cost of showing one frame, beside a plain copy of its bytes and SDL's own 8-to-32 blit.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/picture.h"

namespace {
constexpr int PIXEL_COUNT = platform::PICTURE_WIDTH * platform::PICTURE_HEIGHT;
constexpr int DEST_PITCH = platform::PICTURE_WIDTH * sizeof(std::uint32_t);
constexpr int WHOLE_PIXELS = 1;
constexpr int PALETTE_SIZE = 256;
// Mixed content like a play frame: runs of background, sprite edges and scattered values.
constexpr int RUN_LENGTH = 37;
constexpr unsigned NOISE_MULTIPLIER = 2654435761u;
constexpr int NOISE_SHIFT = 24;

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
        platform::ConvertPicture(picture.data(), platform::PICTURE_WIDTH, palette.data(),
                                 WHOLE_PIXELS, dest.data(), DEST_PITCH);
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PresentFrame);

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
        picture.data(), platform::PICTURE_WIDTH, platform::PICTURE_HEIGHT, 8,
        platform::PICTURE_WIDTH, SDL_PIXELFORMAT_INDEX8);
    SDL_Surface* dest = SDL_CreateRGBSurfaceWithFormat(
        0, platform::PICTURE_WIDTH, platform::PICTURE_HEIGHT, 32, SDL_PIXELFORMAT_ARGB8888);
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
}  // namespace
