// A Windows helper of the Wine tests: waits for a message box with the given caption on its
// desktop and prints its caption, its text and its place on the screen, one a line.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {
constexpr const char* DIALOG_CLASS = "#32770";
// Enough for the help text.
constexpr int TEXT_SIZE = 2048;
constexpr DWORD POLL_MS = 50;
constexpr DWORD DEADLINE_MS = 20000;

struct Search {
    const char* caption;
    HWND found;
};

std::string TextOf(HWND window)
{
    char text[TEXT_SIZE] = {};
    GetWindowTextA(window, text, TEXT_SIZE);
    return text;
}

std::string ClassOf(HWND window)
{
    char name[TEXT_SIZE] = {};
    GetClassNameA(window, name, TEXT_SIZE);
    return name;
}

BOOL CALLBACK TakeBox(HWND window, LPARAM search)
{
    auto* wanted = reinterpret_cast<Search*>(search);
    if (IsWindowVisible(window) && ClassOf(window) == DIALOG_CLASS &&
        TextOf(window) == wanted->caption) {
        wanted->found = window;
        return FALSE;
    }
    return TRUE;
}

// The box's words stand in its one static control that has text; the icon's has none.
BOOL CALLBACK TakeText(HWND child, LPARAM text)
{
    if (ClassOf(child) == "Static" && !TextOf(child).empty()) {
        *reinterpret_cast<std::string*>(text) = TextOf(child);
        return FALSE;
    }
    return TRUE;
}
}  // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount != 2) {
        std::fprintf(stderr, "usage: message_box_probe CAPTION\n");
        return 2;
    }
    Search search{arguments[1], nullptr};
    for (DWORD waited = 0; search.found == nullptr && waited < DEADLINE_MS; waited += POLL_MS) {
        EnumWindows(TakeBox, reinterpret_cast<LPARAM>(&search));
        if (search.found == nullptr) {
            Sleep(POLL_MS);
        }
    }
    if (search.found == nullptr) {
        return 1;
    }
    std::string text;
    EnumChildWindows(search.found, TakeText, reinterpret_cast<LPARAM>(&text));
    RECT place = {};
    GetWindowRect(search.found, &place);
    std::printf("%s\n%s\n%ld %ld %ld %ld\n", TextOf(search.found).c_str(), text.c_str(), place.left,
                place.top, place.right, place.bottom);
    return 0;
}
