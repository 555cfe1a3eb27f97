// Test controls of the headless host: drive messages, keys and the clock, make failures and lost
// or busy surfaces, and read back what the program showed. Used only by tests and benchmarks.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ddraw.h"
#include "platform/host/host.h"
#include "platform/user.h"

namespace testing_controls {
using host::FailurePoint;

// Everything back to program start: no window, empty queue, no failures, no lost or busy
// surface, clock 0, keys up, no captured lines or boxes, no idle callback, the linked resources.
void ResetPlatform();

// Queues a message for the window as the window system would (WM_KEYDOWN, WM_ACTIVATE, WM_CLOSE).
void PostHostMessage(UINT message, WPARAM wParam, LPARAM lParam);
void SetKeyDown(int virtualKey, bool down);
// Runs whenever PeekMessageA or GetMessageA finds the queue empty: one idle turn of the loop.
void SetIdleCallback(std::function<void()> callback);
// A run that has made more than `turns` idle turns, or more than `turns` Sleep calls (frames,
// also when the loop no longer looks for messages), since the reset is stopped by throwing
// TurnLimitReached out of that call. 0, the start value, sets no limit.
struct TurnLimitReached {};
void SetTurnLimit(int turns);

void SetClock(std::uint32_t milliseconds);
void AdvanceClock(std::uint32_t milliseconds);
void SetCalendarSeconds(std::int64_t seconds);

// The operation answers `code` (ignored by those that answer only null or FALSE) on every call
// after the first `callsBefore` calls from now.
void FailOperation(FailurePoint operation, HRESULT code, int callsBefore = 0);
// No operation fails any more; lost and busy surfaces and failing restores stay as they are.
void ClearFailures();

// Every surface lost: each call answers DDERR_SURFACELOST until the surface is restored.
void LoseAllSurfaces();
// One surface lost, or found again without a restore (its memory as it was).
void SetSurfaceLost(IDirectDrawSurface7* surface, bool lost);
bool SurfaceLost(const IDirectDrawSurface7* surface);
// While set, Restore of a lost surface answers DDERR_WRONGMODE, as when the program is not in
// front.
void SetRestoreFails(bool fails);
// The same for one lost surface alone (a primary: its flip chain); the others restore.
void SetSurfaceRestoreFails(IDirectDrawSurface7* surface, bool fails);
// Another program set its own display mode: Restore of this lost surface (a primary: its flip
// chain) answers DDERR_WRONGMODE until SetDisplayMode sets the program's mode again.
void ChangeModeAway(IDirectDrawSurface7* surface);
// The surface answers DDERR_WASSTILLDRAWING for its next `calls` calls of BltFast, Blt, Flip or
// Lock; a Blt with DDBLT_WAIT waits them all out.
void MakeSurfaceBusy(IDirectDrawSurface7* surface, int calls);
// The busy answers the surface still has to give.
int BusyCallsLeft(const IDirectDrawSurface7* surface);

// A surface's memory, width x height pixels in rows `pitch` bytes apart, for tests to read and
// write; it may be replaced by a smaller one to catch a read past what a surface holds. Each call
// for writing marks the whole surface written, so write through the answer before the next call
// into the surface.
std::vector<BYTE>& SurfaceMemory(IDirectDrawSurface7* surface);
const std::vector<BYTE>& SurfaceMemory(const IDirectDrawSurface7* surface);
struct SurfaceShape {
    int width;
    int height;
    int pitch;
};
SurfaceShape ShapeOf(const IDirectDrawSurface7* surface);
// The source colour key that SetColorKey gave the surface, if any.
std::optional<DWORD> SourceKey(const IDirectDrawSurface7* surface);
// Whether the surface is locked, and whether a DC from GetDC is still out.
bool SurfaceLocked(const IDirectDrawSurface7* surface);
bool SurfaceContextOut(const IDirectDrawSurface7* surface);
// The palette attached to the surface, or null.
const IDirectDrawPalette* AttachedPalette(const IDirectDrawSurface7* surface);
// A palette's 256 entries.
const PALETTEENTRY* PaletteEntries(const IDirectDrawPalette* palette);

const std::vector<std::string>& DebugLines();
// Each box with the DirectDraw objects still alive when it was shown.
struct MessageBoxRecord {
    std::string caption;
    std::string text;
    int liveDirectDrawObjects;
};
const std::vector<MessageBoxRecord>& MessageBoxes();
// Each Sleep call, with the frames shown by then.
struct SleepRecord {
    std::uint32_t milliseconds;
    int framesShown;
};
const std::vector<SleepRecord>& Sleeps();

// The last picture shown by Flip (null before the first) and the palette it was shown with.
const BYTE* ShownPixels();
int ShownPitch();
const PALETTEENTRY* ShownPalette();
int FramesShown();
// Whether the pointer shows over the window, as SetCursor last left it.
bool PointerVisible();

// From now on each frame is drawn as the drawing hosts draw it, on a width x height screen of
// XRGB8888 pixels (rows one screen wide, the picture placed by the layout rule) with the
// on-screen line over it. Off at the reset.
void ShowOnScreen(int width, int height);
const std::vector<std::uint32_t>& ScreenPixels();

// Print Screen, as the hosts take it: the next frame shown is saved at the calendar time into
// the pictures folder ("" at the reset) by a writer that keeps the picture, and the on-screen
// line says so from the clock's time then.
void PressPrintScreen();
void SetPicturesFolder(const std::string& folder);
// From now on the writer refuses every save with this reason.
void RefuseScreenshots(const std::string& reason);
// Each picture the writer kept, its rows packed.
struct SavedPicture {
    std::string path;
    int width;
    int height;
    std::vector<BYTE> pixels;
};
const std::vector<SavedPicture>& SavedPictures();

// Bitmaps the module's resources hold instead of the linked ones, until the next reset:
// each a name and a packed bitmap (a bitmap file without its 14-byte file header).
struct TestResource {
    std::string name;
    std::vector<BYTE> data;
};
void SetResources(std::vector<TestResource> resources);

// Objects made and not yet released: DirectDraw objects and surfaces, GDI objects and contexts.
int LiveDirectDrawObjects();
int LiveGdiObjects();
}  // namespace testing_controls
