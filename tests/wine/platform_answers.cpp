// The platform's answers to the calls the game makes: refused copies, nearest colours, the keys,
// GDI text's extent, restoring and locking. Written against the game's platform headers only, so
// it builds for the stand-in and for Windows alike.
#include "tests/wine/platform_answers.h"

#include <cstdio>
#include <string>

#include "display/bitmaps.h"
#include "display/display.h"
#include "display/text.h"

namespace answers {
namespace {
// Puts a fixed series of questions to the window, DirectDraw and GDI text calls and gives back
// each answer as a "name = value" line. AskPlatform runs the order: make the window, show it, set
// up DirectDraw, let AskDisplay question the surfaces, release them, destroy the window. The
// window procedure notes its messages in one shared list, which is emptied before each stretch
// that is asked about. AskDisplay works on the shared back buffer, so its text questions clear the
// buffer before they draw.
constexpr DWORD CLEAR_INDEX = 0;
constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;
constexpr const char* MINCHO_FACE = "\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9";
constexpr COLORREF TEXT_COLOUR = 0x00FFFF00;
constexpr BYTE UPRIGHT = 0;
constexpr const char* WINDOW_NAME = "TORVAK";

std::vector<UINT> received;

// Notes the message before choosing how to handle it, so WM_ACTIVATE is recorded although it never
// reaches DefWindowProcA.
LRESULT RecordingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    received.push_back(message);
    if (message == WM_ACTIVATE) {
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool Received(UINT message)
{
    for (UINT each : received) {
        if (each == message) {
            return true;
        }
    }
    return false;
}

// The game's class and window.
HWND OpenWindow(HINSTANCE instance)
{
    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = RecordingWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = WINDOW_NAME;
    if (RegisterClassA(&windowClass) == 0) {
        return nullptr;
    }
    // Without WS_VISIBLE in the style the window starts hidden, which leaves the showing to
    // ShowWindow in AskPlatform.
    return CreateWindowExA(WS_EX_TOPMOST, WINDOW_NAME, WINDOW_NAME, WS_OVERLAPPEDWINDOW, 0, 0,
                           SCREEN_WIDTH, SCREEN_HEIGHT, nullptr, nullptr, instance, nullptr);
}

// Eight digits padded with zeros, so S_OK reads 00000000. The cast makes the argument fit %lX
// whatever type DWORD is.
std::string Hex(DWORD value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08lX", static_cast<unsigned long>(value));
    return text;
}

std::string Line(const std::string& name, const std::string& value)
{
    return name + " = " + value;
}

void ClearBackBuffer()
{
    DDBLTFX effects = {};
    effects.dwSize = sizeof(effects);
    effects.dwFillColor = CLEAR_INDEX;
    backBuffer->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &effects);
}

// The rows and the columns of the back buffer that hold pixels other than the clear index, and
// how many such pixels there are.
struct Painted {
    // The bounds start inside out, so the first painted pixel sets all four: one at (30, 200)
    // gives left and right 30, top and bottom 200. A buffer with no paint keeps 640, 480, -1, -1
    // and a count of 0.
    int left = SCREEN_WIDTH;
    int top = SCREEN_HEIGHT;
    int right = -1;
    int bottom = -1;
    int count = 0;
};

Painted PaintedPixels()
{
    Painted painted;
    DDSURFACEDESC2 description = {};
    description.dwSize = sizeof(description);
    // A refused lock gives the same result as a buffer with nothing painted.
    if (backBuffer->Lock(nullptr, &description, 0, nullptr) != S_OK) {
        return painted;
    }
    const auto* pixels = static_cast<const BYTE*>(description.lpSurface);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            // Rows lie lPitch bytes apart, which may be more than 640, and each pixel is read as
            // one byte, a palette index.
            if (pixels[y * description.lPitch + x] == CLEAR_INDEX) {
                continue;
            }
            painted.left = x < painted.left ? x : painted.left;
            painted.right = x > painted.right ? x : painted.right;
            painted.top = y < painted.top ? y : painted.top;
            painted.bottom = y > painted.bottom ? y : painted.bottom;
            ++painted.count;
        }
    }
    backBuffer->Unlock(nullptr);
    return painted;
}

// The rows follow from the cell's place and height; the columns and the ink from the face.
void AskText(std::vector<std::string>& lines, int x, int y, const char* text, int height)
{
    // Without this, the ink of the text asked about before would be counted too.
    ClearBackBuffer();
    DrawGdiText(x, y, text, TEXT_COLOUR, height, MINCHO_FACE, UPRIGHT);
    Painted painted = PaintedPixels();
    std::string name = std::string("\"") + text + "\" at (" + std::to_string(x) + ", " +
                       std::to_string(y) + "), " + std::to_string(height) + " high";
    lines.push_back(
        Line(name + ", rows", std::to_string(painted.top) + " " + std::to_string(painted.bottom)));
    lines.push_back(Line(name + ", columns and ink",
                         std::to_string(painted.left) + " " + std::to_string(painted.right) + ", " +
                             std::to_string(painted.count) + " pixels"));
}

// The rectangle comes by value because BltFast wants a pointer to one it may change, and callers
// pass temporaries. A refusal is an answer like any other, so its code is returned, not checked.
std::string Copy(DWORD x, DWORD y, RECT source)
{
    return Hex(static_cast<DWORD>(backBuffer->BltFast(x, y, charSurface, &source, 0)));
}

void AskDisplay(std::vector<std::string>& lines)
{
    DDSURFACEDESC2 size = {};
    size.dwSize = sizeof(size);
    size.dwFlags = DDSD_HEIGHT | DDSD_WIDTH;
    backBuffer->GetSurfaceDesc(&size);
    lines.push_back(Line("size of the back buffer",
                         std::to_string(size.dwWidth) + "x" + std::to_string(size.dwHeight)));
    lines.push_back(Line("BltFast of a rectangle past the source's right edge",
                         Copy(0, 0, RECT{0, 0, 100000, 32})));
    lines.push_back(
        Line("BltFast of a rectangle with left past right", Copy(0, 0, RECT{32, 0, 0, 32})));
    // 630 + 32 = 662, past the width of 640.
    lines.push_back(
        Line("BltFast past the destination's right edge", Copy(630, 0, RECT{0, 0, 32, 32})));
    // 470 + 32 = 502, past the height of 480.
    lines.push_back(
        Line("BltFast past the destination's bottom edge", Copy(0, 470, RECT{0, 0, 32, 32})));
    // 608 + 32 = 640 and 448 + 32 = 480, so the copy ends exactly at both edges.
    lines.push_back(Line("BltFast that just fits", Copy(608, 448, RECT{0, 0, 32, 32})));
    for (COLORREF colour : {KEY_COLOUR, TEXT_COLOUR, RGB(0, 0, 0), RGB(255, 255, 255),
                            RGB(128, 128, 128), RGB(18, 52, 86), RGB(127, 0, 255)}) {
        lines.push_back(
            Line("nearest index to " + Hex(colour), Hex(DDMatchColor(backBuffer, colour))));
    }
    lines.push_back(
        Line("CHAR sheet's key, its top-left pixel", Hex(DDMatchColor(charSurface, CLR_INVALID))));
    AskText(lines, 30, 180, "Game Over", 128);
    AskText(lines, 100, 300, "SCORE 00001200", 64);
    lines.push_back(Line("Restore of a surface that is not lost",
                         Hex(static_cast<DWORD>(backImageSurface->Restore()))));
    DDSURFACEDESC2 description = {};
    description.dwSize = sizeof(description);
    HRESULT locked = backBuffer->Lock(nullptr, &description, 0, nullptr);
    lines.push_back(Line("Lock of the back buffer",
                         Hex(static_cast<DWORD>(locked)) + ", " +
                             std::to_string(description.ddpfPixelFormat.dwRGBBitCount) + " bits"));
    // Only a lock that was granted may be undone.
    if (locked == S_OK) {
        backBuffer->Unlock(nullptr);
    }
}
}  // namespace

std::vector<std::string> AskPlatform(HINSTANCE instance)
{
    std::vector<std::string> lines;
    // The list outlives a call, so messages from an earlier one must go first.
    received.clear();
    HWND window = OpenWindow(instance);
    if (window == nullptr) {
        return {Line("window", "not made")};
    }
    ShowWindow(window, SW_SHOWNORMAL);
    // No message loop runs here, so a yes means the message was sent straight to the window
    // procedure, not left in the queue.
    lines.push_back(
        Line("WM_ACTIVATE before ShowWindow returns", Received(WM_ACTIVATE) ? "yes" : "no"));
    HRESULT result = InitDirectDraw(window);
    lines.push_back(Line("InitDirectDraw", Hex(static_cast<DWORD>(result))));
    if (result == S_OK) {
        AskDisplay(lines);
        // The surfaces go while the window they were set up with still exists.
        ReleaseDisplayObjects();
        received.clear();
        DestroyWindow(window);
        lines.push_back(
            Line("WM_DESTROY before DestroyWindow returns", Received(WM_DESTROY) ? "yes" : "no"));
    }
    return lines;
}
}  // namespace answers
