// The window class registry, the one window, its message queue and the rest of the USER calls.
#include "platform/messages.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/reset.h"
#include "platform/user.h"

// Emulates the Win32 window and message calls for a single window on top of the host layer. A
// registered class supplies the procedure that a new window copies, and a window handle is the
// address of its Window entry. Posted and host messages wait in one queue until GetMessageA takes
// them and DispatchMessageA hands them to the procedure; ShowWindow, DestroyWindow and
// DefWindowProcA call the procedure directly, past the queue. The host's events are pumped when
// nothing is waiting. The state is plain globals without locks, so calls must come from one thread
// at a time.
struct Window {
    WNDPROC procedure;
};
struct IconObject {};
struct CursorObject {};
struct BrushObject {};

namespace {
// wsprintfA writes at most this many characters before the terminator, as on Windows.
constexpr std::size_t WSPRINTF_LIMIT = 1024;

struct WindowClass {
    std::string name;
    WNDPROC procedure;
};

std::vector<WindowClass> classes;
// Every window made since the last reset stays here, so a stale handle never names a new window.
std::deque<Window> windows;
HWND currentWindow = nullptr;
HWND focusWindow = nullptr;
bool windowVisible = false;
// True while WM_DESTROY is being handled, so a procedure that calls DestroyWindow again gets FALSE
// instead of recursing.
bool destroying = false;

std::deque<MSG> queue;
// Quit is a flag beside the queue, not an entry in it, so WM_QUIT comes out after the messages
// already waiting.
bool quitPending = false;
int quitCode = 0;

IconObject applicationIcon;
CursorObject arrowCursor;
BrushObject whiteBrush;
HCURSOR currentCursor = &arrowCursor;

// Compares addresses without reading through the handle, so a handle to a destroyed window can be
// tested too.
bool IsLiveWindow(HWND window)
{
    return window != nullptr && window == currentWindow;
}

// Matches the name exactly, case included. The pointer is good until the next registration, which
// may move the vector's elements.
const WindowClass* FindClass(const char* name)
{
    for (const WindowClass& windowClass : classes) {
        if (windowClass.name == name) {
            return &windowClass;
        }
    }
    return nullptr;
}

LRESULT SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return window->procedure(window, message, wParam, lParam);
}

// Low word: active or not; high word: minimised. SW_MINIMIZE gives 0x10000, SW_SHOWMINIMIZED
// 0x10001 and SW_SHOWNORMAL 1.
WPARAM ActivationFor(int showState)
{
    switch (showState) {
        case SW_SHOWMINIMIZED:
            return WA_ACTIVE | platform::MINIMISED_FLAG;
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
            return WA_INACTIVE | platform::MINIMISED_FLAG;
        default:
            return WA_ACTIVE;
    }
}

// A window's messages outlive it in the queue; they are dropped here, never delivered.
void DropMessagesOfDeadWindows()
{
    while (!queue.empty() && queue.front().hwnd != nullptr && !IsLiveWindow(queue.front().hwnd)) {
        queue.pop_front();
    }
}

bool MessageWaiting()
{
    DropMessagesOfDeadWindows();
    return !queue.empty() || quitPending;
}

MSG QuitMessage()
{
    return MSG{nullptr, WM_QUIT, static_cast<WPARAM>(quitCode), 0};
}

void Enqueue(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    queue.push_back(MSG{window, message, wParam, lParam});
}
}  // namespace

// The atom is the class's position counted from 1, which leaves 0 to mean failure.
ATOM RegisterClassA(const WNDCLASSA* windowClass)
{
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr ||
        windowClass->lpfnWndProc == nullptr || FindClass(windowClass->lpszClassName) != nullptr ||
        host::MadeFailure(host::FailurePoint::RegisterClassA, nullptr, nullptr)) {
        return 0;
    }
    classes.push_back({windowClass->lpszClassName, windowClass->lpfnWndProc});
    return static_cast<ATOM>(classes.size());
}

HWND CreateWindowExA(DWORD, const char* className, const char* title, DWORD, int, int, int width,
                     int height, HWND, HMENU, HINSTANCE, void*)
{
    const WindowClass* windowClass = className == nullptr ? nullptr : FindClass(className);
    // The host window is opened last, so a call refused for an unknown class or a second window
    // opens nothing.
    if (windowClass == nullptr || currentWindow != nullptr ||
        host::MadeFailure(host::FailurePoint::CreateWindowExA, nullptr, nullptr) ||
        !host::OpenWindow(title == nullptr ? "" : title, width, height)) {
        return nullptr;
    }
    // A deque keeps its elements in place when it grows at the end, so handles given out earlier
    // keep their addresses.
    windows.push_back(Window{windowClass->procedure});
    currentWindow = &windows.back();
    return currentWindow;
}

BOOL ShowWindow(HWND window, int showState)
{
    if (!IsLiveWindow(window)) {
        return FALSE;
    }
    // Read before the state changes, since the result tells whether the window was visible before
    // this call.
    BOOL wasVisible = windowVisible ? TRUE : FALSE;
    if (showState == SW_HIDE) {
        windowVisible = false;
        return wasVisible;
    }
    host::ShowWindow();
    windowVisible = true;
    SendToWindow(window, WM_ACTIVATE, ActivationFor(showState), 0);
    return wasVisible;
}

BOOL UpdateWindow(HWND window)
{
    return IsLiveWindow(window) ? TRUE : FALSE;
}

HWND SetFocus(HWND window)
{
    if (!IsLiveWindow(window)) {
        return nullptr;
    }
    HWND previous = focusWindow;
    focusWindow = window;
    return previous;
}

BOOL DestroyWindow(HWND window)
{
    if (!IsLiveWindow(window) || destroying) {
        return FALSE;
    }
    destroying = true;
    // The window is still live here, so its procedure can use the handle while handling
    // WM_DESTROY. Once currentWindow is null, its queued messages count as dead.
    SendToWindow(window, WM_DESTROY, 0, 0);
    host::CloseWindow();
    currentWindow = nullptr;
    focusWindow = nullptr;
    windowVisible = false;
    destroying = false;
    return TRUE;
}

// Copies the next message but leaves it queued; GetMessageA is what removes it. The host is pumped
// at most once, so this returns without waiting.
BOOL PeekMessageA(MSG* message, HWND, UINT, UINT, UINT)
{
    if (!MessageWaiting()) {
        host::PumpEvents();
    }
    if (!MessageWaiting()) {
        return FALSE;
    }
    if (message != nullptr) {
        *message = queue.empty() ? QuitMessage() : queue.front();
    }
    return TRUE;
}

// Waits by pumping the host until something is queued. With two live messages queued and
// PostQuitMessage(3) called, two calls return TRUE and the third returns FALSE with 3 in wParam.
BOOL GetMessageA(MSG* message, HWND, UINT, UINT)
{
    while (!MessageWaiting()) {
        host::PumpEvents();
    }
    MSG next = QuitMessage();
    if (!queue.empty()) {
        next = queue.front();
        queue.pop_front();
    } else {
        // The quit is delivered once; a later call waits for new messages again.
        quitPending = false;
    }
    if (message != nullptr) {
        *message = next;
    }
    return next.message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG*)
{
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* message)
{
    // The window may have been destroyed between GetMessageA and this call, so the handle is
    // checked again before its procedure is used.
    if (message == nullptr || !IsLiveWindow(message->hwnd)) {
        return 0;
    }
    return SendToWindow(message->hwnd, message->message, message->wParam, message->lParam);
}

// A null window is accepted: the message is queued and GetMessageA returns it, but
// DispatchMessageA has no procedure to give it to.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window != nullptr && !IsLiveWindow(window)) {
        return FALSE;
    }
    Enqueue(window, message, wParam, lParam);
    return TRUE;
}

// A second call before WM_QUIT is delivered replaces the exit code.
void PostQuitMessage(int exitCode)
{
    quitPending = true;
    quitCode = exitCode;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsLiveWindow(window)) {
        return 0;
    }
    if (message == WM_CLOSE) {
        DestroyWindow(window);
    } else if (message == WM_SYSKEYDOWN && wParam == VK_F4 && (lParam & KF_ALTDOWN_LPARAM) != 0) {
        // Alt+F4 goes through the window's own procedure, so it can handle WM_CLOSE itself; the
        // window is destroyed if that message comes back here.
        SendToWindow(window, WM_CLOSE, 0, 0);
    }
    return 0;
}

// A null cursor hides the host's pointer, and a non-null one shows it.
HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR previous = currentCursor;
    currentCursor = cursor;
    host::ShowPointer(cursor != nullptr);
    return previous;
}

HICON LoadIconA(HINSTANCE, const char*)
{
    return &applicationIcon;
}

HCURSOR LoadCursorA(HINSTANCE, const char*)
{
    return &arrowCursor;
}

void* GetStockObject(int)
{
    return &whiteBrush;
}

SHORT GetAsyncKeyState(int virtualKey)
{
    constexpr int KEY_COUNT = 256;
    constexpr auto KEY_DOWN_BIT = static_cast<SHORT>(0x8000);
    if (virtualKey < 0 || virtualKey >= KEY_COUNT) {
        return 0;
    }
    return host::IsKeyDown(virtualKey) ? KEY_DOWN_BIT : SHORT{0};
}

int MessageBoxA(HWND, const char* text, const char* caption, UINT)
{
    host::ShowMessageBox(caption == nullptr ? "Error" : caption, text == nullptr ? "" : text);
    return IDOK;
}

// The buffer's size is not passed in, so the caller must provide room for the text and its
// terminator, up to 1025 bytes.
int wsprintfA(char* buffer, const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    int written = std::vsnprintf(buffer, WSPRINTF_LIMIT + 1, format, arguments);
    va_end(arguments);
    if (written < 0) {
        buffer[0] = '\0';
        return 0;
    }
    // vsnprintf returns the length the full text would need. For 1500 characters it stores 1024
    // and the terminator, and this returns 1024.
    return std::min(written, static_cast<int>(WSPRINTF_LIMIT));
}

namespace platform {
void QueueHostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (currentWindow != nullptr) {
        Enqueue(currentWindow, message, wParam, lParam);
    }
}

// Searches the whole queue, because a WM_SETCURSOR may wait behind other messages; one for a
// destroyed window does not count.
bool CursorMessageWaiting()
{
    for (const MSG& message : queue) {
        if (message.message == WM_SETCURSOR && IsLiveWindow(message.hwnd)) {
            return true;
        }
    }
    return false;
}

// Forgets the window without sending WM_DESTROY or closing the host's window. Clearing the deque
// frees the entries, so handles from before the reset must not be used again.
void ResetMessages()
{
    classes.clear();
    windows.clear();
    currentWindow = nullptr;
    focusWindow = nullptr;
    windowVisible = false;
    destroying = false;
    queue.clear();
    quitPending = false;
    quitCode = 0;
    currentCursor = &arrowCursor;
}
}  // namespace platform
