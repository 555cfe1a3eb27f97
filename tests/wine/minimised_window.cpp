// A Windows helper of the Wine tests: acts on the minimised window with the given title, as a
// player would through its taskbar button: `restore` brings it back to the front, `close` closes
// it. Exit code 0 when such a window was found, 1 when not.
#include <windows.h>

#include <cstring>

namespace {
constexpr int FOUND = 0;
constexpr int NOT_FOUND = 1;
constexpr int TITLE_SIZE = 256;

struct Search {
    const char* title;
    HWND found;
};

BOOL CALLBACK TakeMinimised(HWND window, LPARAM search)
{
    auto* wanted = reinterpret_cast<Search*>(search);
    char title[TITLE_SIZE] = {};
    GetWindowTextA(window, title, TITLE_SIZE);
    if (IsIconic(window) && std::strcmp(title, wanted->title) == 0) {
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
    Search search = {argv[2], nullptr};
    EnumWindows(TakeMinimised, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) {
        return NOT_FOUND;
    }
    if (std::strcmp(argv[1], "close") == 0) {
        PostMessageA(search.found, WM_CLOSE, 0, 0);
    } else {
        ShowWindow(search.found, SW_RESTORE);
        SetForegroundWindow(search.found);
    }
    return FOUND;
}
