// Windows and messages, keys, the cursor, the message box and text formatting (the USER side).
#pragma once

#include "platform/win32.h"

struct Window;
struct Module;
struct IconObject;
struct CursorObject;
struct BrushObject;
using HWND = Window*;
using HINSTANCE = Module*;
using HMODULE = Module*;
using HICON = IconObject*;
using HCURSOR = CursorObject*;
using HBRUSH = BrushObject*;
using HMENU = void*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const char* lpszMenuName;
    const char* lpszClassName;
};

// Windows' record, 64-bit or 32-bit; the time and the pointer's place are not kept.
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD reservedTime = 0;
    LONG reservedPoint[2] = {};
};
static_assert(sizeof(MSG) == (sizeof(void*) == 8 ? 48 : 28));

// Messages.
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;

// Low word of WM_ACTIVATE's wParam; the high word is non-zero while minimised.
constexpr WORD WA_INACTIVE = 0;
constexpr WORD WA_ACTIVE = 1;

// Virtual-key codes; every one indexes a 256-entry table.
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_F1 = 0x70;
constexpr int VK_F4 = 0x73;
constexpr int VK_F12 = 0x7B;
// Letters and digits use their upper-case ASCII codes ('A' 0x41 .. 'Z', '0' 0x30 .. '9').

// Class styles, window styles, show states, peek flags, stock objects, message box types.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWDEFAULT = 10;
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr int WHITE_BRUSH = 0;
constexpr UINT MB_OK = 0x00000000;
constexpr int IDOK = 1;

// System icon and cursor names are small integers in the name's place.
inline const char* const IDI_APPLICATION = reinterpret_cast<const char*>(std::uintptr_t{32512});
inline const char* const IDC_ARROW = reinterpret_cast<const char*>(std::uintptr_t{32512});

// InitWindow: registers the class. Relied on: non-zero on success.
ATOM RegisterClassA(const WNDCLASSA* windowClass);
// InitWindow: the one top-level window of a registered class; top-most. Null on failure
// (on the real screen: no display could be opened; the reason goes to standard error).
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* title, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     void* creationData);
// InitWindow: shows the window. An activating show state sends WM_ACTIVATE before returning.
BOOL ShowWindow(HWND window, int showState);
BOOL UpdateWindow(HWND window);
HWND SetFocus(HWND window);
// The loop: non-zero when any message waits (a pending quit counts); the message stays queued.
// While the window is minimised and nothing waits, it may wait a few ms for the window system.
BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT flags);
// The loop: takes the next message, waiting for one; 0 exactly for WM_QUIT.
BOOL GetMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax);
BOOL TranslateMessage(const MSG* message);
// The loop: calls the window procedure of the message's window.
LRESULT DispatchMessageA(const MSG* message);
// WindowProc: queues a message for later delivery through the loop.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// WindowProc on WM_DESTROY: the next retrieval yields WM_QUIT with this code.
void PostQuitMessage(int exitCode);
// WindowProc: default handling. WM_CLOSE destroys the window; Alt+F4 closes it.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// ReportFatalError and the default close: sends WM_DESTROY before returning.
BOOL DestroyWindow(HWND window);
// WindowProc on WM_SETCURSOR: null hides the pointer over the window.
HCURSOR SetCursor(HCURSOR cursor);
HICON LoadIconA(HINSTANCE instance, const char* name);
HCURSOR LoadCursorA(HINSTANCE instance, const char* name);
void* GetStockObject(int object);
// Key polls: bit 15 set exactly while the key is down at the moment of the call.
SHORT GetAsyncKeyState(int virtualKey);
// ReportFatalError: a modal box with one OK button; where none can be shown, caption and
// text go to standard error.
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);
// RunFrame's frame-rate line: sprintf-style formatting, at most 1024 characters written.
int wsprintfA(char* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
