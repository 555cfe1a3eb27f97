// The entry: the window, the display set-up, and a loop of one message or one frame per turn.
#include "app/main_window.h"

#include "app/frame.h"
#include "display/display.h"
#include "platform/kernel.h"

int active = 0;

namespace {
constexpr const char* WINDOW_NAME = "TORVAK";
constexpr int WINDOW_X = 0;
constexpr int WINDOW_Y = 0;
constexpr int WINDOW_WIDTH = 640;
constexpr int WINDOW_HEIGHT = 480;
constexpr DWORD FRAME_SLEEP = 1;
constexpr LRESULT CURSOR_HANDLED = TRUE;
// Whoever started the program must be able to tell a failed set-up from a normal quit.
constexpr int EXIT_SETUP_FAILED = 1;

// Takes the next message when one waits; false once the quit has been taken.
bool HandleMessage(MSG& message)
{
    if (GetMessageA(&message, nullptr, 0, 0) == 0) {
        return false;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
    return true;
}

// While messages keep arriving, frames wait.
int RunMessageLoop(HWND window)
{
    MSG message = {};
    for (;;) {
        if (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE) != 0) {
            if (!HandleMessage(message)) {
                return static_cast<int>(message.wParam);
            }
        } else if (active != 0) {
            RunFrame(window);
            Sleep(FRAME_SLEEP);
        }
    }
}
}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, char*, int showState)
{
    HWND window = InitWindow(instance, showState);
    if (window == nullptr) {
        return EXIT_SETUP_FAILED;
    }
    if (InitDirectDraw(window) != 0) {
        return EXIT_SETUP_FAILED;
    }
    now = GetTickCount();
    lastFpsTime = now;
    return RunMessageLoop(window);
}

HWND InitWindow(HINSTANCE instance, int showState)
{
    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszMenuName = WINDOW_NAME;
    windowClass.lpszClassName = WINDOW_NAME;
    if (LOWORD(RegisterClassA(&windowClass)) == 0) {
        return nullptr;
    }
    HWND window =
        CreateWindowExA(WS_EX_TOPMOST, WINDOW_NAME, WINDOW_NAME, WS_OVERLAPPEDWINDOW, WINDOW_X,
                        WINDOW_Y, WINDOW_WIDTH, WINDOW_HEIGHT, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        return nullptr;
    }
    ShowWindow(window, showState);
    UpdateWindow(window);
    SetFocus(window);
    return window;
}

LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_DESTROY:
            ReleaseDisplayObjects();
            PostQuitMessage(0);
            return 0;
        case WM_ACTIVATE:
            // Only the minimised flag counts: a window that merely lost the focus keeps running.
            active = HIWORD(wParam) == 0 ? 1 : 0;
            return 0;
        case WM_SETCURSOR:
            SetCursor(nullptr);
            return CURSOR_HANDLED;
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE || wParam == VK_F12) {
                PostMessageA(window, WM_CLOSE, 0, 0);
            }
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}
