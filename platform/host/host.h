// The seam between the stand-in and a host: every function a host defines, chosen at link time
// (platform/sdl/ for torvak on Linux, platform/web/ for the page, platform/win32/ for torvak.exe,
// platform/headless/ for the tests and benchmarks). The stand-in (platform/standin/) calls most of
// it; the process entry calls StartInWindow; the pacing check (bench/pacing.cpp) and the SDL
// host's own real-window test (tests/x11/host_test.cpp) flip through the SDL host directly, and the
// kernel test asks the headless host's failure points. Text has a seam of its own,
// platform/fonts/backend.h.
#pragma once

#include <cstdint>
#include <span>

#include "platform/resource_table.h"
#include "platform/win32.h"

class IDirectDrawSurface7;

namespace platform {
// The entries of a display palette, as PresentPicture takes it.
constexpr int PALETTE_ENTRIES = 256;

// The shared process entry (platform/host/process_entry.cpp), for --window, before WinMain: the
// first window is a 640x480 window instead of full screen; Alt+Enter still switches. Every host
// that links the entry defines it (the page, whose canvas is its window, ignores it), and with it
// HOST_ABILITIES, what its help lists (platform/host/start_options.h); the headless host links
// no entry.
void StartInWindow();
}  // namespace platform

namespace host {
// The points at which the shared code asks whether an operation must fail: one for each
// operation a test can make fail, named after it, then three states a surface can be in, each
// named for the state, as the operations they answer for are named above.
enum class FailurePoint {
    DirectDrawCreateEx,
    SetCooperativeLevel,
    SetDisplayMode,
    CreateSurface,
    CreatePalette,
    GetAttachedSurface,
    SetPalette,
    SetColorKey,
    BltFast,
    Blt,
    Flip,
    Restore,
    Lock,
    GetSurfaceDesc,
    GetDC,
    LoadImageA,
    CreateCompatibleDC,
    StretchBlt,
    GetPixel,
    SetPixel,
    RegisterClassA,
    CreateWindowExA,
    CreateFontIndirectA,
    LockResource,
    // Asked by BltFast, Blt, Flip and Lock on a surface that is not lost: its blitter still busy.
    SurfaceBusy,
    // Asked by Restore of a lost surface: another program set its display mode.
    ModeSetByAnother,
    // Asked by Restore of a lost surface: the program is not in front, so the memory cannot come
    // back.
    NotInFront,
};
// The headless host's table has one entry per point: a new point goes before NotInFront.
constexpr int FAILURE_POINT_COUNT = static_cast<int>(FailurePoint::NotInFront) + 1;

// Each operation above, before it does anything, and the surfaces at their three states: true
// when it must fail now, with the code it answers in *code (code may be null where the operation
// answers only null or FALSE); `surface` is the one asked about at SurfaceBusy, ModeSetByAnother
// and NotInFront, else null. Every shipped host answers false (shipped_answers.cpp); the headless
// host answers what the test controls set.
bool MadeFailure(FailurePoint point, const IDirectDrawSurface7* surface, HRESULT* code);

// FindResourceA, on every call: the bitmaps the module holds. The SDL host gives those linked
// into the executable; the headless host gives a test's own while it set some.
std::span<const platform::LinkedResource> ModuleResources();

// CreateWindowExA, for the one window: false when no window can be had, the reason on stderr.
// width x height is the window's size when it is not full screen.
bool OpenWindow(const char* title, int width, int height);
// ShowWindow, when the window is shown: it takes the whole screen and the keyboard.
void ShowWindow();
// DestroyWindow, after WM_DESTROY was sent: the window goes away (named for the call it serves,
// not Win32's CloseWindow, which minimises).
void DestroyWindow();
// PeekMessageA and GetMessageA when their queue is empty: moves waiting window-system events into
// the queue (platform::QueueHostMessage). May wait a few milliseconds while minimised; the
// headless host runs the test's idle callback instead.
void PumpEvents();
// GetAsyncKeyState, for a code below 256: whether the key is down at the moment of the call.
bool IsKeyDown(int virtualKey);
// SetCursor: shows or hides the pointer over the window.
void ShowPointer(bool visible);
// GetTickCount and timeGetTime: one monotonic millisecond clock, wrapping at 2^32.
std::uint32_t Milliseconds();
// Sleep: gives up the processor for about that long; the headless host returns at once.
void SleepMilliseconds(std::uint32_t milliseconds);
// GetCalendarSeconds: the calendar time in whole seconds.
std::int64_t CalendarSeconds();
// OutputDebugStringA, for a text that is not null: written unchanged where a developer sees it.
void WriteDebugText(const char* text);
// MessageBoxA: modal; returns when closed. Caption and text are never null.
void ShowMessageBox(const char* caption, const char* text);
// Where a row of a picture came from, as the stand-in knows it: row `row` of the surface whose
// pixels were at `version`, from column `column`, as wide as the picture; version 0 is a row of
// unknown making. Rows with the same known source hold the same pixels, so that a frame need not
// compare them.
struct RowSource {
    std::uint64_t version = 0;
    std::uint32_t row = 0;
    std::uint32_t column = 0;
    bool operator==(const RowSource&) const = default;
};

// Flip, with the new front buffer: shows the width x height 8-bit picture (rows `pitch` bytes
// apart) through the PALETTE_ENTRIES-entry palette, paced at 60 a second; `rowSources`, one a
// row, or null where nothing is known of them. All stay valid until the next call or the
// surface's release; the SDL host relies on a width that is a multiple of 8.
void PresentPicture(const BYTE* pixels, int width, int height, int pitch,
                    const PALETTEENTRY* palette, const RowSource* rowSources);
}  // namespace host
