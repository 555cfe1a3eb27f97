// The display objects, the set-up that takes the display, its tear-down and the fatal report.
#include "display/display.h"

#include <cstdarg>
#include <cstdio>

#include "display/bitmaps.h"
#include "platform/kernel.h"

IDirectDraw7* ddraw = nullptr;
IDirectDrawSurface7* primarySurface = nullptr;
IDirectDrawSurface7* backBuffer = nullptr;
IDirectDrawPalette* palette = nullptr;
IDirectDrawSurface7* backImageSurface = nullptr;
IDirectDrawSurface7* stringsSurface = nullptr;
IDirectDrawSurface7* titleSurface = nullptr;
IDirectDrawSurface7* charSurface = nullptr;

namespace {
constexpr DWORD SCREEN_WIDTH = 640;
constexpr DWORD SCREEN_HEIGHT = 480;
constexpr DWORD SCREEN_BITS = 8;
constexpr DWORD DEFAULT_REFRESH_RATE = 0;
constexpr DWORD NO_MODE_FLAGS = 0;
constexpr DWORD COOPERATIVE_FLAGS = DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE;
constexpr DWORD BACK_BUFFER_COUNT = 1;
constexpr int OWN_SIZE = 0;
constexpr const char* CAPTION = "TORVAK";
// The message text with its terminator.
constexpr std::size_t MESSAGE_SIZE = 128;
// As WinMain ends after a failed set-up, so that whoever started the program can tell.
constexpr int EXIT_DISPLAY_FAILED = 1;

// The window the display was taken for, for a fatal report after set-up.
HWND displayWindow = nullptr;

HRESULT SetGameDisplayMode()
{
    return ddraw->SetDisplayMode(SCREEN_WIDTH, SCREEN_HEIGHT, SCREEN_BITS, DEFAULT_REFRESH_RATE,
                                 NO_MODE_FLAGS);
}

template <typename Object>
void ReleaseObject(Object*& object)
{
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

DDSURFACEDESC2 PrimaryDescription()
{
    DDSURFACEDESC2 description = {};
    description.dwSize = sizeof(description);
    description.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    description.dwBackBufferCount = BACK_BUFFER_COUNT;
    description.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    return description;
}

// The key is left unexamined: a sheet without one is still drawn.
bool LoadKeyedSheet(IDirectDrawSurface7*& surface, const char* name, const char* okLine,
                    COLORREF key)
{
    surface = DDLoadBitmap(ddraw, name, OWN_SIZE, OWN_SIZE);
    if (surface == nullptr) {
        return false;
    }
    OutputDebugStringA(okLine);
    DDSetSourceKey(surface, key);
    return true;
}

HRESULT TakeDisplay(HWND window)
{
    HRESULT result =
        DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&ddraw), IID_IDirectDraw7, nullptr);
    if (result != S_OK) {
        return ReportFatalError(window, result, "DirectDrawCreateEx FAILED");
    }
    OutputDebugStringA("DirectDrawCreateEx OK\n");
    result = ddraw->SetCooperativeLevel(window, COOPERATIVE_FLAGS);
    if (result != S_OK) {
        return ReportFatalError(window, result, "SetCooperativeLevel FAILED");
    }
    OutputDebugStringA("SetCooperativeLevel OK\n");
    result = SetGameDisplayMode();
    if (result != S_OK) {
        return ReportFatalError(window, result, "SetDisplayMode FAILED");
    }
    OutputDebugStringA("SetDisplayMode OK\n");
    return S_OK;
}

HRESULT MakeFlipChain(HWND window)
{
    DDSURFACEDESC2 description = PrimaryDescription();
    HRESULT result = ddraw->CreateSurface(&description, &primarySurface, nullptr);
    if (result != S_OK) {
        return ReportFatalError(window, result, "CreateSurface FAILED");
    }
    OutputDebugStringA("CreateSurface OK\n");
    DDSCAPS2 caps = {};
    caps.dwCaps = DDSCAPS_BACKBUFFER;
    result = primarySurface->GetAttachedSurface(&caps, &backBuffer);
    if (result != S_OK) {
        return ReportFatalError(window, result, "GetAttachedSurface FAILED");
    }
    OutputDebugStringA("GetAttachedSurface OK\n");
    return S_OK;
}

// Before any bitmap is copied: GDI matches the bitmaps' colours to this palette.
HRESULT AttachPalette(HWND window)
{
    palette = DDLoadPalette(ddraw, "BACKIMG");
    if (palette == nullptr) {
        return ReportFatalError(window, E_FAIL, "DDLoadPalette FAILED");
    }
    OutputDebugStringA("DDLoadPalette OK\n");
    HRESULT result = primarySurface->SetPalette(palette);
    if (result != S_OK) {
        return ReportFatalError(window, result, "SetPalette FAILED");
    }
    OutputDebugStringA("SetPalette OK\n");
    return S_OK;
}

HRESULT LoadSheets(HWND window)
{
    backImageSurface = DDLoadBitmap(ddraw, "BACKIMG", OWN_SIZE, OWN_SIZE);
    if (backImageSurface == nullptr) {
        return ReportFatalError(window, E_FAIL, "DDLoadBitmap BackImage FAILED");
    }
    OutputDebugStringA("DDLoadBitmap BackImage OK\n");
    if (!LoadKeyedSheet(stringsSurface, "STRINGS", "DDLoadBitmap Strings OK\n", KEY_COLOUR)) {
        return ReportFatalError(window, E_FAIL, "DDLoadBitmap Strings FAILED");
    }
    if (!LoadKeyedSheet(titleSurface, "TITLE", "DDLoadBitmap Title OK\n", KEY_COLOUR)) {
        return ReportFatalError(window, E_FAIL, "DDLoadBitmap Title FAILED");
    }
    // The sprite sheet's background is whatever its top-left pixel became.
    if (!LoadKeyedSheet(charSurface, "CHAR", "DDLoadBitmap Char OK\n", CLR_INVALID)) {
        return ReportFatalError(window, E_FAIL, "DDLoadBitmap Char FAILED");
    }
    return S_OK;
}
}  // namespace

HRESULT InitDirectDraw(HWND window)
{
    displayWindow = window;
    HRESULT result = TakeDisplay(window);
    if (result == S_OK) {
        result = MakeFlipChain(window);
    }
    if (result == S_OK) {
        result = AttachPalette(window);
    }
    if (result == S_OK) {
        result = LoadSheets(window);
    }
    return result;
}

// Only the set-up's own step sets the mode otherwise; this one is quiet, since it may run at any
// frame. The window is gone after the report, so the program ends as after a failed set-up.
HRESULT SetDisplayModeAgain()
{
    HRESULT result = SetGameDisplayMode();
    if (result != S_OK) {
        ReportFatalError(displayWindow, result, "SetDisplayMode FAILED");
        PostQuitMessage(EXIT_DISPLAY_FAILED);
    }
    return result;
}

// The back buffer is not released: it goes with the primary surface's flip chain.
void ReleaseDisplayObjects()
{
    if (ddraw == nullptr) {
        return;
    }
    ReleaseObject(primarySurface);
    ReleaseObject(backImageSurface);
    ReleaseObject(stringsSurface);
    ReleaseObject(titleSurface);
    ReleaseObject(charSurface);
    ReleaseObject(palette);
    ReleaseObject(ddraw);
}

HRESULT ReportFatalError(HWND window, HRESULT code, const char* format, ...)
{
    char message[MESSAGE_SIZE];
    std::va_list arguments;
    va_start(arguments, format);
    // Bounded, so that no text can run past the message.
    std::vsnprintf(message, sizeof(message), format, arguments);
    va_end(arguments);
    ReleaseDisplayObjects();
    MessageBoxA(window, message, CAPTION, MB_OK);
    DestroyWindow(window);
    return code;
}
