// A bare Windows program for scripts/measure: a window over the whole screen, black, painted white
// by GDI at once while Left is held: what Wine and the X server take from a key to the screen,
// the floor under any program's key to screen. Escape ends it.
#include <windows.h>

#include "tests/wine/popup_window.h"

namespace {
constexpr const char* CLASS_NAME = "TorvakKeyFloor";
constexpr COLORREF RELEASED_COLOUR = RGB(0, 0, 0);
constexpr COLORREF HELD_COLOUR = RGB(255, 255, 255);

bool leftHeld = false;

// The key's picture is drawn before the next message is read, as a game's next frame would be.
void ShowKey(HWND window, bool held)
{
    if (held != leftHeld) {
        leftHeld = held;
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
    }
}

void Paint(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    HBRUSH brush = CreateSolidBrush(leftHeld ? HELD_COLOUR : RELEASED_COLOUR);
    FillRect(dc, &paint.rcPaint, brush);
    DeleteObject(brush);
    EndPaint(window, &paint);
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE) {
                DestroyWindow(window);
            } else if (wParam == VK_LEFT) {
                ShowKey(window, true);
            }
            return 0;
        case WM_KEYUP:
            if (wParam == VK_LEFT) {
                ShowKey(window, false);
            }
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            Paint(window);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}
}  // namespace

int main()
{
    return RunPopupWindow(CLASS_NAME, "TORVAK", Procedure, nullptr, GetSystemMetrics(SM_CXSCREEN),
                          GetSystemMetrics(SM_CYSCREEN));
}
