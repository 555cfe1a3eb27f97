// A Windows helper of the Wine tests: acts on the window with the given title as a player would
// through its taskbar button: `restore` brings the minimised one back to the front, `close`
// closes the minimised one, `minimise` minimises the one that is not. Exit code 0 when such a
// window was found, 1 when not.
#include <windows.h>

#include <cstring>

namespace {
constexpr int FOUND = 0;
constexpr int NOT_FOUND = 1;
constexpr int TITLE_SIZE = 256;

struct Search {
    const char* title;
    bool minimised;
    HWND found;
};

BOOL CALLBACK TakeWindow(HWND window, LPARAM search)
{
    auto* wanted = reinterpret_cast<Search*>(search);
    char title[TITLE_SIZE] = {};
    GetWindowTextA(window, title, TITLE_SIZE);
    if (IsWindowVisible(window) && (IsIconic(window) != FALSE) == wanted->minimised &&
        std::strcmp(title, wanted->title) == 0) {
        wanted->found = window;
        return FALSE;
    }
    return TRUE;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        return NOT_FOUND;
    }
    const bool minimise = std::strcmp(argv[1], "minimise") == 0;
    Search search = {argv[2], !minimise, nullptr};
    EnumWindows(TakeWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) {
        return NOT_FOUND;
    }
    if (minimise) {
        ShowWindow(search.found, SW_MINIMIZE);
    } else if (std::strcmp(argv[1], "close") == 0) {
        PostMessageA(search.found, WM_CLOSE, 0, 0);
    } else {
        ShowWindow(search.found, SW_RESTORE);
        SetForegroundWindow(search.found);
    }
    return FOUND;
}
