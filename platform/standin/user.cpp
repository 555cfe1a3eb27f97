// The window class registry, the one window, its message queue and the rest of the USER calls.
#include "platform/standin/messages.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/standin/user_state.h"
#include "platform/user.h"

// Runs the program's window life in one process: a class is registered, one window is made from
// it, and its messages pass through a single queue to the window's procedure. PeekMessageA and
// GetMessageA let the host pump its events when nothing waits, and the host's events come in
// through QueueHostMessage. DispatchMessageA then calls the procedure, while ShowWindow and
// DestroyWindow call it directly, past the queue. What changes between calls sits in messageState,
// and a window handle counts as live only while it equals currentWindow.
struct IconObject {};
struct BrushObject {};

namespace platform {
CursorObject arrowCursor;
MessageState messageState;
}  // namespace platform

namespace {
using platform::arrowCursor;
using platform::messageState;
using platform::WindowClass;

// wsprintfA writes at most this many characters before the terminator, as on Windows.
constexpr std::size_t WSPRINTF_LIMIT = 1024;

// Only the addresses of these empty objects matter: they give callers a non-null handle that needs
// no release.
IconObject applicationIcon;
BrushObject whiteBrush;

bool IsLiveWindow(HWND window)
{
    return window != nullptr && window == messageState.currentWindow;
}

const WindowClass* FindClass(const char* name)
{
    for (const WindowClass& windowClass : messageState.classes) {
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

// The low word says active or not and the high word says minimised, so SW_SHOWMINIMIZED gives
// 0x10001 and SW_MINIMIZE gives 0x10000.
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
    // Only the front is cleared: a dead window's message further back stays until it gets there. A
    // message with a null window belongs to no window and is kept.
    while (!messageState.queue.empty() && messageState.queue.front().hwnd != nullptr &&
           !IsLiveWindow(messageState.queue.front().hwnd)) {
        messageState.queue.pop_front();
    }
}

// Dropping comes first, so that after a true answer the queue's front, if there is one, can be
// handed out as it is.
bool MessageWaiting()
{
    DropMessagesOfDeadWindows();
    return !messageState.queue.empty() || messageState.quitPending;
}

MSG QuitMessage()
{
    return MSG{nullptr, WM_QUIT, static_cast<WPARAM>(messageState.quitCode), 0};
}

void Enqueue(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    messageState.queue.push_back(MSG{window, message, wParam, lParam});
}
}  // namespace

ATOM RegisterClassA(const WNDCLASSA* windowClass)
{
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr ||
        windowClass->lpfnWndProc == nullptr || FindClass(windowClass->lpszClassName) != nullptr ||
        host::MadeFailure(host::FailurePoint::RegisterClassA, nullptr, nullptr)) {
        return 0;
    }
    messageState.classes.push_back({windowClass->lpszClassName, windowClass->lpfnWndProc});
    // The count after the insertion serves as the atom: the first class gets 1, which leaves 0 to
    // mean failure.
    return static_cast<ATOM>(messageState.classes.size());
}

HWND CreateWindowExA(DWORD, const char* className, const char* title, DWORD, int, int, int width,
                     int height, HWND, HMENU, HINSTANCE, void*)
{
    const WindowClass* windowClass = className == nullptr ? nullptr : FindClass(className);
    // Opening the host's window comes last in the chain, so a refused call has opened nothing.
    if (windowClass == nullptr || messageState.currentWindow != nullptr ||
        host::MadeFailure(host::FailurePoint::CreateWindowExA, nullptr, nullptr) ||
        !host::OpenWindow(title == nullptr ? "" : title, width, height)) {
        return nullptr;
    }
    messageState.windows.push_back(Window{windowClass->procedure});
    // A deque keeps its elements in place when it grows at the end, so this address stays good as
    // a handle.
    messageState.currentWindow = &messageState.windows.back();
    return messageState.currentWindow;
}

BOOL ShowWindow(HWND window, int showState)
{
    if (!IsLiveWindow(window)) {
        return FALSE;
    }
    BOOL wasVisible = messageState.windowVisible ? TRUE : FALSE;
    if (showState == SW_HIDE) {
        messageState.windowVisible = false;
        return wasVisible;
    }
    host::ShowWindow();
    messageState.windowVisible = true;
    // Sent only after the window is marked visible, so the procedure already sees the new state.
    // Hiding sends no message.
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
    HWND previous = messageState.focusWindow;
    messageState.focusWindow = window;
    return previous;
}

BOOL DestroyWindow(HWND window)
{
    if (!IsLiveWindow(window) || messageState.destroying) {
        return FALSE;
    }
    // The window stays live while its procedure handles WM_DESTROY, so a nested DestroyWindow call
    // would start over without this flag; it gets FALSE instead.
    messageState.destroying = true;
    SendToWindow(window, WM_DESTROY, 0, 0);
    host::DestroyWindow();
    messageState.currentWindow = nullptr;
    messageState.focusWindow = nullptr;
    messageState.windowVisible = false;
    messageState.destroying = false;
    return TRUE;
}

// Ignores the filter and removal arguments: the message stays queued, and a pending quit stays
// pending, until GetMessageA takes it.
BOOL PeekMessageA(MSG* message, HWND, UINT, UINT, UINT)
{
    if (!MessageWaiting()) {
        host::PumpEvents();
    }
    if (!MessageWaiting()) {
        return FALSE;
    }
    if (message != nullptr) {
        *message = messageState.queue.empty() ? QuitMessage() : messageState.queue.front();
    }
    return TRUE;
}

BOOL GetMessageA(MSG* message, HWND, UINT, UINT)
{
    while (!MessageWaiting()) {
        host::PumpEvents();
    }
    // WM_QUIT is handed out only once the queue is empty, and taking it clears the pending flag,
    // so one PostQuitMessage ends one message loop.
    MSG next = QuitMessage();
    if (!messageState.queue.empty()) {
        next = messageState.queue.front();
        messageState.queue.pop_front();
    } else {
        messageState.quitPending = false;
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
    if (message == nullptr || !IsLiveWindow(message->hwnd)) {
        return 0;
    }
    return SendToWindow(message->hwnd, message->message, message->wParam, message->lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null window is accepted: GetMessageA returns such a message, but DispatchMessageA delivers
    // it to nobody.
    if (window != nullptr && !IsLiveWindow(window)) {
        return FALSE;
    }
    Enqueue(window, message, wParam, lParam);
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    messageState.quitPending = true;
    messageState.quitCode = exitCode;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsLiveWindow(window)) {
        return 0;
    }
    if (message == WM_CLOSE) {
        DestroyWindow(window);
    } else if (message == WM_SYSKEYDOWN && wParam == VK_F4 && (lParam & KF_ALTDOWN_LPARAM) != 0) {
        // Goes through the window's own procedure, so the program can act on the close request
        // first; the window is destroyed only if WM_CLOSE comes back here.
        SendToWindow(window, WM_CLOSE, 0, 0);
    }
    return 0;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR previous = messageState.currentCursor;
    messageState.currentCursor = cursor;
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
    // As a signed 16-bit value this is -32768, so callers may test either the sign or the top bit.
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

int wsprintfA(char* buffer, const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    // The size given is the fixed limit, not the buffer's own, so the caller's buffer must hold
    // the whole text and its terminator, up to 1025 bytes.
    int written = std::vsnprintf(buffer, WSPRINTF_LIMIT + 1, format, arguments);
    va_end(arguments);
    if (written < 0) {
        buffer[0] = '\0';
        return 0;
    }
    // vsnprintf returns the untruncated length: a text of 1500 characters is cut to 1024, and 1024
    // is returned.
    return std::min(written, static_cast<int>(WSPRINTF_LIMIT));
}

namespace platform {
void QueueHostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (messageState.currentWindow != nullptr) {
        Enqueue(messageState.currentWindow, message, wParam, lParam);
    }
}

void QueueKeyMessage(int virtualKey, bool pressed, bool altHeld)
{
    const UINT message =
        pressed ? (altHeld ? WM_SYSKEYDOWN : WM_KEYDOWN) : (altHeld ? WM_SYSKEYUP : WM_KEYUP);
    // Alt with F4 pressed becomes WM_SYSKEYDOWN with lParam 0x20000000, which DefWindowProcA turns
    // into WM_CLOSE. The repeat count and scan code are left 0.
    QueueHostMessage(message, static_cast<WPARAM>(virtualKey), altHeld ? KF_ALTDOWN_LPARAM : 0);
}

bool CursorMessageWaiting()
{
    for (const MSG& message : messageState.queue) {
        // The live check matters because a dead window's message may still lie behind others in
        // the queue.
        if (message.message == WM_SETCURSOR && IsLiveWindow(message.hwnd)) {
            return true;
        }
    }
    return false;
}
}  // namespace platform
