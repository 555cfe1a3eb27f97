// The shared headless harness: a fresh platform, the game's window and display, and readers of
// the picture the last flip showed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/ddraw.h"
#include "platform/user.h"

namespace headless {

constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;
constexpr const char* WINDOW_CLASS = "TORVAK";

struct ReceivedMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Records every message it is sent, then leaves it to DefWindowProcA.
LRESULT RecordingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// What RecordingWindowProc was sent since the last OpenGameWindow, oldest first.
const std::vector<ReceivedMessage>& ReceivedMessages();

// Resets the platform, registers the class with `procedure`, creates the window and shows it
// (which sends the first WM_ACTIVATE). Null when the platform refused the class or the window.
HWND OpenGameWindow(WNDPROC procedure = RecordingWindowProc);
// Releases the display objects and destroys the window unless it is gone already.
void CloseGameWindow(HWND window);

// A test with the window open and InitDirectDraw run on it. Subclasses may choose another window
// procedure, or set up resources and failures before the display is taken (PrepareDisplay).
class HeadlessGame : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    virtual WNDPROC WindowProcedure() const { return RecordingWindowProc; }
    // Runs after the platform reset and the window, before InitDirectDraw.
    virtual void PrepareDisplay() {}

    HWND window = nullptr;
    HRESULT setupResult = E_FAIL;
};

// Readers of the last picture shown; -1 or 0 when nothing was shown yet.
int ShownIndex(int x, int y);
// FNV-1a over the 640x480 indices, row by row, so a digest does not depend on the pitch.
std::uint64_t ShownDigest();
std::uint64_t ShownRegionDigest(const RECT& region);
// How many pixels of the region hold `index`.
int CountShownIndex(const RECT& region, BYTE index);

// Readers of any surface's memory, for what is not shown yet (the back buffer, the sheets).
int SurfaceIndex(const IDirectDrawSurface7* surface, int x, int y);
std::uint64_t SurfaceDigest(const IDirectDrawSurface7* surface);
int CountSurfaceIndex(const IDirectDrawSurface7* surface, const RECT& region, BYTE index);

}  // namespace headless
