// The Win32 host's window: borderless over its monitor or a 640x480 window, Alt+Enter between
// them, the window procedure that turns the system's messages into the game's, and the boxes.
#include <cstdio>
#include <cstring>

#include "platform/win32/system_window.h"
#include "platform/win32/win32_host.h"

// After <windows.h>, which it needs.
#include <shellscalingapi.h>

namespace {
constexpr const char* CLASS_NAME = "TORVAK";
// A window menu and a minimise box, so that the minimised window can be given back.
constexpr DWORD FULL_SCREEN_STYLE = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD WINDOWED_STYLE = WS_OVERLAPPEDWINDOW;
// While the game waits with a pad in front of it, the pad is looked at this often; with none it
// waits for the next message however long it takes.
constexpr DWORD PAD_WAIT_MILLISECONDS = 50;
// A key message's bit 29: Alt is held.
constexpr LPARAM ALT_HELD = LPARAM{1} << 29;
// A key message's bit 30: the key was already down (an auto-repeat).
constexpr LPARAM WAS_DOWN = LPARAM{1} << 30;

HWND window = nullptr;
int windowedWidth = 0;
int windowedHeight = 0;
bool fullScreen = false;
// The screen saver and sleep are held off: the game plays in front.
bool screenHeldOn = false;
// The display changed while the window was minimised: it is placed again when given back.
bool placeWhenRestored = false;
bool pointerVisible = true;
// A box of ours has the focus: the window must not minimise under it.
bool boxShowing = false;

RECT MonitorArea(bool workArea)
{
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    HMONITOR found = window != nullptr ? MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST)
                                       : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    GetMonitorInfoA(found, &monitor);
    return workArea ? monitor.rcWork : monitor.rcMonitor;
}

// The frame around a picture-sized drawing area at `dpi`, the window's own: on a monitor of another
// scale the system's DPI would give the wrong frame (Windows 10 from 1607 can say; before, the
// system's is the only one).
RECT FrameAround(UINT dpi)
{
    using ForDpiCall = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = win32_host::As<ForDpiCall>(
        win32_host::SystemFunction(L"user32.dll", "AdjustWindowRectExForDpi"));
    RECT frame = {0, 0, windowedWidth, windowedHeight};
    if (adjustForDpi == nullptr || dpi == 0 ||
        !adjustForDpi(&frame, WINDOWED_STYLE, FALSE, 0, dpi)) {
        AdjustWindowRectEx(&frame, WINDOWED_STYLE, FALSE, 0);
    }
    return frame;
}

// The window's DPI, or 0 where the system cannot say (before Windows 10 1607, or no window yet).
UINT WindowDpi()
{
    using DpiCall = UINT(WINAPI*)(HWND);
    static const auto dpiForWindow =
        win32_host::As<DpiCall>(win32_host::SystemFunction(L"user32.dll", "GetDpiForWindow"));
    return dpiForWindow != nullptr && window != nullptr ? dpiForWindow(window) : 0;
}

// The window's outer rectangle for its style: the whole monitor, or a frame around the picture
// area centred on the monitor's free area.
RECT WindowRect(bool full)
{
    if (full) {
        return MonitorArea(false);
    }
    const RECT frame = FrameAround(WindowDpi());
    const RECT free = MonitorArea(true);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const int left = free.left + (free.right - free.left - width) / 2;
    const int top = free.top + (free.bottom - free.top - height) / 2;
    return {left, top, left + width, top + height};
}

// Whether all of the window lies on its monitor's free area.
bool OnItsMonitor()
{
    RECT place = {};
    GetWindowRect(window, &place);
    const RECT free = MonitorArea(true);
    return place.left >= free.left && place.top >= free.top && place.right <= free.right &&
           place.bottom <= free.bottom;
}

// Never with activation: the window is placed in answer to the display, and the program that
// just set its mode must keep the focus.
void PlaceWindow(UINT flags)
{
    const RECT place = WindowRect(fullScreen);
    SetWindowPos(window, nullptr, place.left, place.top, place.right - place.left,
                 place.bottom - place.top,
                 flags | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOOWNERZORDER);
}

// Another program changed the display: full screen covers the monitor again, and a window that
// no longer lies on its monitor is centred there. A minimised window is left alone until it is
// given back, as placing it would show it. The program that changed the mode drew on the screen
// where the window is, and a still title redraws nothing of its own: it is painted whole.
void FollowDisplayChange()
{
    if (IsIconic(window)) {
        placeWhenRestored = true;
        return;
    }
    if (fullScreen || !OnItsMonitor()) {
        PlaceWindow(0);
    }
    win32_host::RepaintAWhile();
}

// The window went to a monitor of another scale (or the scale changed): the system's suggested
// place, with the frame for the new DPI around the same picture-sized drawing area.
void FollowDpiChange(UINT dpi, const RECT& suggested)
{
    if (fullScreen) {
        PlaceWindow(0);
        return;
    }
    const RECT frame = FrameAround(dpi);
    SetWindowPos(window, nullptr, suggested.left, suggested.top, frame.right - frame.left,
                 frame.bottom - frame.top, SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOOWNERZORDER);
}

void ToggleFullScreen()
{
    fullScreen = !fullScreen;
    SetWindowLongPtrA(window, GWL_STYLE,
                      (fullScreen ? FULL_SCREEN_STYLE : WINDOWED_STYLE) | WS_VISIBLE);
    PlaceWindow(SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    InvalidateRect(window, nullptr, FALSE);
}

// Print Screen and Alt+Enter are the host's; every other key goes to the stand-in's side with its
// own virtual key, which is what the game's codes are. Windows sends only the release of Print
// Screen to a window.
LRESULT TranslateKey(UINT message, WPARAM virtualKey, LPARAM flags)
{
    const bool pressed = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    // F10 alone comes as a system key too: only the context bit says Alt is down.
    const bool altHeld = (flags & ALT_HELD) != 0;
    if (virtualKey == VK_SNAPSHOT) {
        if (!pressed) {
            win32_host::WantScreenshot();
        }
        return 0;
    }
    if (pressed && altHeld && virtualKey == VK_RETURN) {
        if ((flags & WAS_DOWN) == 0) {
            ToggleFullScreen();
        }
        return 0;
    }
    win32_host::QueueKey(message, virtualKey, altHeld, (flags & WAS_DOWN) != 0);
    return 0;
}

void TranslateSize(WPARAM kind)
{
    if (kind == SIZE_MINIMIZED) {
        win32_host::NoteMinimised();
        return;
    }
    if (placeWhenRestored && (fullScreen || !OnItsMonitor())) {
        placeWhenRestored = false;
        PlaceWindow(0);
    }
    win32_host::NoteRestored();
}

// While the game plays in front, neither the screen saver nor sleep comes: a player on a pad
// presses nothing the system counts as input. Paused, minimised or away, the hold is let go.
void HoldScreenOn(bool hold)
{
    if (hold != screenHeldOn) {
        screenHeldOn = hold;
        SetThreadExecutionState(hold ? ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED
                                     : ES_CONTINUOUS);
    }
}

// The system's own handling of system keys would open the window menu on Alt and beep at
// Alt+Enter; the stand-in handles Alt+F4 itself.
LRESULT CALLBACK WindowProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            return TranslateKey(message, wParam, lParam);
        case WM_SYSCHAR:
        case WM_CHAR:
            return 0;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_KEYMENU) {
                return 0;
            }
            // The screen saver and the monitor's power saving ask first: not while held on.
            if (screenHeldOn &&
                ((wParam & 0xFFF0) == SC_SCREENSAVE || (wParam & 0xFFF0) == SC_MONITORPOWER)) {
                return 0;
            }
            break;
        case WM_CLOSE:
            win32_host::QueueMessage(WM_CLOSE, 0, 0);
            return 0;
        case WM_SIZE:
            TranslateSize(wParam);
            return 0;
        case WM_SETFOCUS:
            win32_host::RepaintAWhile();
            win32_host::NoteFocus(true);
            return 0;
        case WM_KILLFOCUS:
            win32_host::NoteFocus(false);
            return 0;
        case WM_ACTIVATEAPP:
            // Another program took the focus: full screen gives way, and the game pauses.
            if (wParam == FALSE && fullScreen && !boxShowing) {
                ShowWindowAsync(handle, SW_MINIMIZE);
            }
            return 0;
        case WM_DISPLAYCHANGE:
            FollowDisplayChange();
            return 0;
        case WM_DPICHANGED:
            FollowDpiChange(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            return 0;
        case WM_SETCURSOR:
            if (LOWORD(lParam) == HTCLIENT) {
                win32_host::QueuePointerMessage();
                SetCursor(pointerVisible ? LoadCursorA(nullptr, IDC_ARROW) : nullptr);
                return TRUE;
            }
            break;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(handle, &paint);
            win32_host::PaintWhole(dc);
            EndPaint(handle, &paint);
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcA(handle, message, wParam, lParam);
}

bool RegisterOnce(HINSTANCE instance)
{
    WNDCLASSA windowClass = {};
    if (GetClassInfoA(instance, CLASS_NAME, &windowClass)) {
        return true;
    }
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(1));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = CLASS_NAME;
    return RegisterClassA(&windowClass) != 0;
}

// Per-monitor awareness by the newest call this Windows has (10 from 1703, then 8.1, then Vista's
// system-wide awareness), each looked up so that the program starts on Windows 7. The manifest
// says the same for systems that read it first, when the call changes nothing.
void BecomeDpiAware()
{
    using ContextCall = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
    using AwarenessCall = HRESULT(WINAPI*)(PROCESS_DPI_AWARENESS);
    if (auto setContext = win32_host::As<ContextCall>(
            win32_host::SystemFunction(L"user32.dll", "SetProcessDpiAwarenessContext"))) {
        setContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    } else if (auto setAwareness = win32_host::As<AwarenessCall>(
                   win32_host::SystemFunction(L"shcore.dll", "SetProcessDpiAwareness"))) {
        setAwareness(PROCESS_PER_MONITOR_DPI_AWARE);
    } else {
        SetProcessDPIAware();
    }
}

// The system's message for its last error, without the line break it ends with.
void ReportLastError(const char* what)
{
    char text[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   GetLastError(), 0, text, sizeof text, nullptr);
    text[std::strcspn(text, "\r\n")] = '\0';
    std::fprintf(stderr, "TORVAK: %s: %s\n", what, text);
}
}  // namespace

namespace win32_host {
HWND Window()
{
    return window;
}

bool OpenWindow(const char* title, int width, int height, bool windowed)
{
    // Windows scales the picture of a program that is not DPI aware, blurring it.
    BecomeDpiAware();
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!RegisterOnce(instance)) {
        ReportLastError("no window class");
        return false;
    }
    windowedWidth = width;
    windowedHeight = height;
    fullScreen = !windowed;
    placeWhenRestored = false;
    const RECT place = WindowRect(fullScreen);
    window = CreateWindowExA(0, CLASS_NAME, title, fullScreen ? FULL_SCREEN_STYLE : WINDOWED_STYLE,
                             place.left, place.top, place.right - place.left,
                             place.bottom - place.top, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        ReportLastError("no window");
        return false;
    }
    return true;
}

void ShowWindow()
{
    if (window == nullptr) {
        return;
    }
    ::ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    SetFocus(window);
}

void DestroyWindow()
{
    if (window == nullptr) {
        return;
    }
    FreeCanvas();
    HoldScreenOn(false);
    HWND closing = window;
    window = nullptr;
    ::DestroyWindow(closing);
}

void PumpEvents(bool gameWaits)
{
    if (window == nullptr) {
        return;
    }
    // A minimised or paused game has nothing to draw: it sleeps until the system has something
    // for it, and the fine timer is given back meanwhile.
    HoldFineTimer(!gameWaits);
    HoldScreenOn(!gameWaits && InFront());
    if (gameWaits) {
        const DWORD wait = InFront() && PadsConnected() ? PAD_WAIT_MILLISECONDS : INFINITE;
        MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&message);
    }
}

bool InFront()
{
    return window != nullptr && GetForegroundWindow() == window;
}

// The system's key state is the whole desktop's: a key held in another program is no key of ours.
bool IsKeyDown(int virtualKey)
{
    return InFront() && (GetAsyncKeyState(virtualKey) & 0x8000) != 0;
}

void ShowPointer(bool visible)
{
    pointerVisible = visible;
    SetCursor(visible ? LoadCursorA(nullptr, IDC_ARROW) : nullptr);
}

void ShowMessageBox(const char* caption, const char* text)
{
    boxShowing = true;
    if (MessageBoxA(window, text, caption, MB_OK) == 0) {
        std::fprintf(stderr, "%s: %s\n", caption, text);
    }
    boxShowing = false;
}

void ShowText(const char* console, const char* lines, bool refusal)
{
    // A program of the window subsystem has no console: started from a shortcut there is nobody
    // to read standard output, and cmd.exe does not wait for it, so its prompt would run into the
    // text. Only output that goes to a pipe or a file is written there.
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    const DWORD kind = output == nullptr || output == INVALID_HANDLE_VALUE ? FILE_TYPE_UNKNOWN
                                                                           : GetFileType(output);
    if (kind == FILE_TYPE_DISK || kind == FILE_TYPE_PIPE) {
        DWORD written = 0;
        WriteFile(output, console, static_cast<DWORD>(std::strlen(console)), &written, nullptr);
        return;
    }
    MessageBoxA(nullptr, lines, CLASS_NAME, MB_OK | (refusal ? MB_ICONERROR : MB_ICONINFORMATION));
}
}  // namespace win32_host
