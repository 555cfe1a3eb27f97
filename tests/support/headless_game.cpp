// The shared headless harness: window and display set-up for tests, and picture readers.
#include "tests/support/headless_game.h"

#include <algorithm>

#include "display/display.h"
#include "platform/kernel.h"
#include "platform/headless/test_controls.h"

namespace headless {
namespace {
// Opens the game's window on a freshly reset platform, records the messages sent to it and reads
// pixels back as palette indices. HeadlessGame ties this together for a test: window first, then
// PrepareDisplay, then InitDirectDraw, with everything released in TearDown. The readers of the
// shown picture and of surfaces both wrap the memory in a Picture and share the same bounds check,
// digest and count. The message list is shared by all windows and starts afresh with each
// OpenGameWindow.
constexpr std::uint64_t FNV_OFFSET = 14695981039346656037ull;
constexpr std::uint64_t FNV_PRIME = 1099511628211ull;

std::vector<ReceivedMessage> receivedMessages;

std::uint64_t Mix(std::uint64_t digest, BYTE value)
{
    // FNV-1a mixes the byte in before it multiplies; the other order would change every digest.
    // The product wraps at 64 bits, as the hash intends.
    return (digest ^ value) * FNV_PRIME;
}

// Rows of 8-bit indices, however they are held.
struct Picture {
    // Borrowed from the platform, so a Picture is made anew for each read and not kept.
    const BYTE* pixels;
    // Bytes from one row to the next, which may be more than the width.
    int pitch;
    int width;
    int height;
};

Picture ShownPicture()
{
    return {testing_controls::ShownPixels(), testing_controls::ShownPitch(), SCREEN_WIDTH,
            SCREEN_HEIGHT};
}

Picture SurfacePicture(const IDirectDrawSurface7* surface)
{
    if (surface == nullptr || testing_controls::SurfaceMemory(surface).empty()) {
        // An empty picture makes each point lie outside, so the readers need no null check of
        // their own.
        return {nullptr, 0, 0, 0};
    }
    testing_controls::SurfaceShape shape = testing_controls::ShapeOf(surface);
    return {testing_controls::SurfaceMemory(surface).data(), shape.pitch, shape.width,
            shape.height};
}

bool Inside(const Picture& picture, int x, int y)
{
    return picture.pixels != nullptr && x >= 0 && y >= 0 && x < picture.width && y < picture.height;
}

int IndexAt(const Picture& picture, int x, int y)
{
    // The result is an int so that -1 stays distinct from the indices 0 to 255.
    return Inside(picture, x, y) ? picture.pixels[y * picture.pitch + x] : -1;
}

std::uint64_t RegionDigest(const Picture& picture, const RECT& region)
{
    std::uint64_t digest = FNV_OFFSET;
    for (int y = region.top; y < region.bottom; ++y) {
        for (int x = region.left; x < region.right; ++x) {
            int index = IndexAt(picture, x, y);
            // Points outside the picture count as index 0, so they still affect the digest.
            digest = Mix(digest, index < 0 ? BYTE{0} : static_cast<BYTE>(index));
        }
    }
    return digest;
}

int CountIndex(const Picture& picture, const RECT& region, BYTE index)
{
    int count = 0;
    for (int y = region.top; y < region.bottom; ++y) {
        for (int x = region.left; x < region.right; ++x) {
            // A point outside gives -1, which equals no BYTE and is never counted.
            count += IndexAt(picture, x, y) == index ? 1 : 0;
        }
    }
    return count;
}

}  // namespace

LRESULT RecordingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    receivedMessages.push_back({message, wParam, lParam});
    return DefWindowProcA(window, message, wParam, lParam);
}

const std::vector<ReceivedMessage>& ReceivedMessages()
{
    return receivedMessages;
}

HWND OpenGameWindow(WNDPROC procedure)
{
    // A test that failed half-way may have left objects behind; they must not leak into this one.
    ReleaseDisplayObjects();
    testing_controls::ResetPlatform();
    // Cleared before the window exists, so the messages sent while it is created and shown are
    // kept.
    receivedMessages.clear();
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = WINDOW_CLASS;
    if (RegisterClassA(&windowClass) == 0) {
        return nullptr;
    }
    HWND window =
        CreateWindowExA(WS_EX_TOPMOST, WINDOW_CLASS, WINDOW_CLASS, 0, 0, 0, SCREEN_WIDTH,
                        SCREEN_HEIGHT, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (window != nullptr) {
        ShowWindow(window, SW_SHOWNORMAL);
    }
    return window;
}

void CloseGameWindow(HWND window)
{
    ReleaseDisplayObjects();
    if (window != nullptr) {
        DestroyWindow(window);
    }
}

void HeadlessGame::SetUp()
{
    window = OpenGameWindow(WindowProcedure());
    // On failure this leaves SetUp at once, and `setupResult` stays E_FAIL.
    ASSERT_NE(window, nullptr);
    PrepareDisplay();
    // Stored rather than asserted, so a test can provoke a failure in PrepareDisplay and examine
    // the result.
    setupResult = InitDirectDraw(window);
}

void HeadlessGame::TearDown()
{
    // GoogleTest calls this even after a fatal failure in SetUp, so the window may be null here.
    CloseGameWindow(window);
}

int ShownIndex(int x, int y)
{
    return IndexAt(ShownPicture(), x, y);
}

std::uint64_t ShownDigest()
{
    return ShownRegionDigest({0, 0, SCREEN_WIDTH, SCREEN_HEIGHT});
}

std::uint64_t ShownRegionDigest(const RECT& region)
{
    // Checked first, because hashing an absent picture would give a digest of zeros that looks
    // like a real one.
    return ShownPicture().pixels == nullptr ? 0 : RegionDigest(ShownPicture(), region);
}

int CountShownIndex(const RECT& region, BYTE index)
{
    return CountIndex(ShownPicture(), region, index);
}

int SurfaceIndex(const IDirectDrawSurface7* surface, int x, int y)
{
    return IndexAt(SurfacePicture(surface), x, y);
}

std::uint64_t SurfaceDigest(const IDirectDrawSurface7* surface)
{
    Picture picture = SurfacePicture(surface);
    if (picture.pixels == nullptr) {
        return 0;
    }
    return RegionDigest(picture, {0, 0, picture.width, picture.height});
}

int CountSurfaceIndex(const IDirectDrawSurface7* surface, const RECT& region, BYTE index)
{
    return CountIndex(SurfacePicture(surface), region, index);
}

}  // namespace headless
