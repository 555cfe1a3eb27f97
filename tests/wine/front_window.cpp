// A Windows helper of the Wine tests: another program's small window in the desktop's top-left
// corner, clear of the game's 640x480 window, that takes the focus and keeps it until the helper
// is ended.
#include <windows.h>

namespace {
constexpr const char* CLASS_NAME = "TorvakTestFront";
constexpr int SIZE_X = 200;
constexpr int SIZE_Y = 120;

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
}  // namespace

int main()
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = CLASS_NAME;
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, CLASS_NAME, "in front", WS_POPUP | WS_VISIBLE, 0, 0, SIZE_X,
                                  SIZE_Y, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) {
        return 1;
    }
    SetForegroundWindow(window);
    SetFocus(window);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        DispatchMessageA(&message);
    }
    return 0;
}
