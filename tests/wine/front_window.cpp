// A Windows helper of the Wine tests: another program's small window in the desktop's top-left
// corner, clear of the game's 640x480 window, that takes the focus and keeps it until the helper
// is ended.
#include <windows.h>

#include "tests/wine/popup_window.h"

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
    return RunPopupWindow(CLASS_NAME, "in front", Procedure,
                          static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), SIZE_X, SIZE_Y);
}
