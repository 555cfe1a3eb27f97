// Blits of the stand-in's surfaces beside SDL's blits and a memcpy of the same bytes.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/ddraw.h"
#include "platform/headless/test_controls.h"
#include "platform/user.h"

namespace {
constexpr int FRAME_WIDTH = 640;
constexpr int FRAME_HEIGHT = 480;
constexpr int SHEET_WIDTH = 288;
constexpr int SHEET_HEIGHT = 384;
constexpr int BACKGROUND_HEIGHT = 640;
constexpr int SPRITE_SIDE = 48;
constexpr int SPRITE_LEFT = 48;
constexpr int SPRITE_TOP = 128;
constexpr int SPRITE_X = 300;
constexpr int SPRITE_Y = 200;
constexpr BYTE KEY = 145;
// A disc of this radius covers about half of each 48 x 48 cell; the rest is key.
constexpr int DISC_RADIUS = 19;

// A sprite sheet of discs on the key colour, drawn in varied colours none of which is the key.
void DrawSheet(BYTE* pixels, int pitch)
{
    for (int y = 0; y < SHEET_HEIGHT; ++y) {
        for (int x = 0; x < SHEET_WIDTH; ++x) {
            int dx = x % SPRITE_SIDE - SPRITE_SIDE / 2;
            int dy = y % SPRITE_SIDE - SPRITE_SIDE / 2;
            bool inside = dx * dx + dy * dy <= DISC_RADIUS * DISC_RADIUS;
            pixels[y * pitch + x] = inside ? static_cast<BYTE>((x * 3 + y * 5) % 128) : KEY;
        }
    }
}

// The display as the game makes it, with one off-screen surface of the given size.
struct Display {
    Display(int width, int height)
    {
        testing_controls::ResetPlatform();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "TORVAK";
        RegisterClassA(&windowClass);
        HWND window =
            CreateWindowExA(WS_EX_TOPMOST, "TORVAK", "TORVAK", WS_OVERLAPPEDWINDOW, 0, 0,
                            FRAME_WIDTH, FRAME_HEIGHT, nullptr, nullptr, nullptr, nullptr);
        void* object = nullptr;
        DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr);
        ddraw = static_cast<IDirectDraw7*>(object);
        ddraw->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE);
        ddraw->SetDisplayMode(FRAME_WIDTH, FRAME_HEIGHT, 8, 0, 0);
        DDSURFACEDESC2 description{};
        description.dwSize = sizeof description;
        description.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        description.dwBackBufferCount = 1;
        description.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        ddraw->CreateSurface(&description, &primary, nullptr);
        DDSCAPS2 caps{DDSCAPS_BACKBUFFER};
        primary->GetAttachedSurface(&caps, &back);
        description = DDSURFACEDESC2{};
        description.dwSize = sizeof description;
        description.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        description.dwWidth = static_cast<DWORD>(width);
        description.dwHeight = static_cast<DWORD>(height);
        description.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        ddraw->CreateSurface(&description, &source, nullptr);
    }
    ~Display()
    {
        source->Release();
        primary->Release();
        ddraw->Release();
    }
    // Lock and Unlock: the source's first pixel and pitch, as the game's own reads get them.
    BYTE* SourcePixels(int* pitch)
    {
        DDSURFACEDESC2 description{};
        description.dwSize = sizeof description;
        source->Lock(nullptr, &description, 0, nullptr);
        source->Unlock(nullptr);
        *pitch = description.lPitch;
        return static_cast<BYTE*>(description.lpSurface);
    }

    IDirectDraw7* ddraw = nullptr;
    IDirectDrawSurface7* primary = nullptr;
    IDirectDrawSurface7* back = nullptr;
    IDirectDrawSurface7* source = nullptr;
};

void BM_BltFastKeyedSprite(benchmark::State& state)
{
    Display display(SHEET_WIDTH, SHEET_HEIGHT);
    int pitch = 0;
    DrawSheet(display.SourcePixels(&pitch), pitch);
    DDCOLORKEY key{KEY, KEY};
    display.source->SetColorKey(DDCKEY_SRCBLT, &key);
    RECT sprite{SPRITE_LEFT, SPRITE_TOP, SPRITE_LEFT + SPRITE_SIDE, SPRITE_TOP + SPRITE_SIDE};
    for (auto _ : state) {
        HRESULT result = display.back->BltFast(SPRITE_X, SPRITE_Y, display.source, &sprite,
                                               DDBLTFAST_SRCCOLORKEY);
        benchmark::DoNotOptimize(result);
        benchmark::ClobberMemory();
    }
    if (display.back->BltFast(SPRITE_X, SPRITE_Y, display.source, &sprite, DDBLTFAST_SRCCOLORKEY) !=
        S_OK) {
        state.SkipWithError("BltFast refused the sprite");
    }
}
BENCHMARK(BM_BltFastKeyedSprite);

void BM_SdlBlitKeyedSprite(benchmark::State& state)
{
    SDL_Surface* sheet =
        SDL_CreateRGBSurfaceWithFormat(0, SHEET_WIDTH, SHEET_HEIGHT, 8, SDL_PIXELFORMAT_INDEX8);
    SDL_Surface* frame =
        SDL_CreateRGBSurfaceWithFormat(0, FRAME_WIDTH, FRAME_HEIGHT, 8, SDL_PIXELFORMAT_INDEX8);
    // One palette on both, so SDL copies indices unmapped, as the game's surfaces do.
    SDL_SetSurfacePalette(frame, sheet->format->palette);
    DrawSheet(static_cast<BYTE*>(sheet->pixels), sheet->pitch);
    SDL_SetColorKey(sheet, SDL_TRUE, KEY);
    SDL_Rect sprite{SPRITE_LEFT, SPRITE_TOP, SPRITE_SIDE, SPRITE_SIDE};
    for (auto _ : state) {
        SDL_Rect at{SPRITE_X, SPRITE_Y, SPRITE_SIDE, SPRITE_SIDE};
        int result = SDL_BlitSurface(sheet, &sprite, frame, &at);
        benchmark::DoNotOptimize(result);
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(frame);
    SDL_FreeSurface(sheet);
}
BENCHMARK(BM_SdlBlitKeyedSprite);

// The background blit, each time onto rows that hold something else (the source is locked
// between blits, as a background drawn anew would be), or onto rows that hold it already, as
// most rows of a frame do.
void RunBackgroundBlits(benchmark::State& state, bool sourceChanges)
{
    Display display(FRAME_WIDTH, BACKGROUND_HEIGHT);
    int pitch = 0;
    std::memset(display.SourcePixels(&pitch), 1,
                static_cast<std::size_t>(pitch) * BACKGROUND_HEIGHT);
    RECT screen{0, 0, FRAME_WIDTH, FRAME_HEIGHT};
    for (auto _ : state) {
        if (sourceChanges) {
            display.SourcePixels(&pitch);
        }
        HRESULT result = display.back->BltFast(0, 0, display.source, &screen, DDBLTFAST_NOCOLORKEY);
        benchmark::DoNotOptimize(result);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * FRAME_WIDTH * FRAME_HEIGHT);
}

void BM_BltFastBackground(benchmark::State& state)
{
    RunBackgroundBlits(state, true);
}
BENCHMARK(BM_BltFastBackground);

void BM_BltFastBackgroundHeld(benchmark::State& state)
{
    RunBackgroundBlits(state, false);
}
BENCHMARK(BM_BltFastBackgroundHeld);

void BM_Memcpy8BitFrame(benchmark::State& state)
{
    std::vector<BYTE> from(static_cast<std::size_t>(FRAME_WIDTH) * BACKGROUND_HEIGHT, 1);
    std::vector<BYTE> to(static_cast<std::size_t>(FRAME_WIDTH) * FRAME_HEIGHT);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * FRAME_WIDTH * FRAME_HEIGHT);
}
BENCHMARK(BM_Memcpy8BitFrame);
}  // namespace
