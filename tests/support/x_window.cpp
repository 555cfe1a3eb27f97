// The SDL host's test window in a real X server: its recorded messages and the pump.
#include "tests/support/x_window.h"

#include <thread>

#include "platform/host/host.h"

namespace xwindow {
namespace {

// Messages reach RecordingProcedure, which stores each one in a file-wide list before the default
// handling, and tests query that list afterwards. OpenWindow registers the class, creates the
// window, then finds it again from the X side by title, which fills the session and id that the
// geometry calls use. PumpUntil drives everything after that: it dispatches what is waiting, tests
// a condition and presents the pattern. The list and the minimised flag belong to the process, not
// to one fixture.
constexpr int PALETTE_SIZE = 256;
constexpr runs::milliseconds PUMP_INTERVAL{10};

std::vector<MSG> received;
bool minimised = false;

LRESULT RecordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    received.push_back(MSG{window, message, wParam, lParam});
    // The high word of WM_ACTIVATE's wParam is the minimised state and the low word the
    // activation, so both gaining and losing activation update the flag that PumpUntil reads.
    if (message == WM_ACTIVATE) minimised = HIWORD(wParam) != 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

bool RegisterOnce()
{
    // The static's initialiser runs once per process. Registering the same class name again would
    // fail, so later tests reuse the first result.
    static const bool registered = [] {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = RecordingProcedure;
        windowClass.lpszClassName = TITLE;
        return RegisterClassA(&windowClass) != 0;
    }();
    return registered;
}

}  // namespace

const std::vector<MSG>& ReceivedMessages()
{
    return received;
}

void ClearReceived()
{
    received.clear();
}

bool Received(const std::function<bool(const MSG&)>& matches)
{
    for (const MSG& message : received) {
        if (matches(message)) return true;
    }
    return false;
}

bool Minimised(const MSG& message)
{
    return message.message == WM_ACTIVATE && HIWORD(message.wParam) != 0;
}

BYTE PatternIndex(int x, int y)
{
    // One step right adds 3 and one step down adds 5, modulo 256: (100, 0) gives 300, stored as
    // 44.
    return static_cast<BYTE>(x * 3 + y * 5);
}

PALETTEENTRY PatternColour(int index)
{
    // Index 7 gives 7, 248 and 259 cut to 3. Red alone already differs for each of the 256
    // indices.
    return {static_cast<BYTE>(index), static_cast<BYTE>(255 - index), static_cast<BYTE>(index * 37),
            0};
}

Pattern MakePattern()
{
    Pattern pattern;
    pattern.pixels.resize(screen::PICTURE_WIDTH * screen::PICTURE_HEIGHT);
    for (int y = 0; y < screen::PICTURE_HEIGHT; ++y) {
        for (int x = 0; x < screen::PICTURE_WIDTH; ++x) {
            pattern.pixels[y * screen::PICTURE_WIDTH + x] = PatternIndex(x, y);
        }
    }
    for (int i = 0; i < PALETTE_SIZE; ++i) pattern.palette.push_back(PatternColour(i));
    return pattern;
}

std::string KeepFailure(const screen::Image& shot, const std::string& folder)
{
    return screen::KeepPicture(
        shot, folder,
        std::string("failed-") + testing::UnitTest::GetInstance()->current_test_info()->name());
}

void WindowTest::TearDown()
{
    if (window != nullptr) DestroyWindow(window);
}

void WindowTest::OpenWindow(const std::string& display)
{
    ASSERT_TRUE(RegisterOnce());
    // Cleared before the window is created, so that messages sent during creation are kept.
    received.clear();
    window = CreateWindowExA(WS_EX_TOPMOST, TITLE, TITLE, WS_OVERLAPPEDWINDOW, 0, 0, WINDOWED_WIDTH,
                             WINDOWED_HEIGHT, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    session.emplace(display);
    std::optional<std::string> found = session->FindWindow(TITLE, WINDOW_DEADLINE);
    // A fatal assertion returns from this method only, so the calling test has to check for the
    // failure before it goes on.
    ASSERT_TRUE(found.has_value()) << "no viewable window titled " << TITLE;
    id = *found;
    session->Focus(id);
}

bool WindowTest::PumpUntil(const std::function<bool()>& done, runs::milliseconds deadline)
{
    const auto end = runs::Clock::now() + deadline;
    for (;;) {
        MSG message;
        // The peek leaves the message queued and keeps GetMessageA from blocking on an empty
        // queue. WM_QUIT makes GetMessageA return 0, which ends this drain.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE) != 0 &&
               GetMessageA(&message, nullptr, 0, 0) != 0) {
            DispatchMessageA(&message);
        }
        // Tested before the deadline, so even a deadline of zero gives the condition one try after
        // the messages are handled.
        if (done()) return true;
        if (runs::Clock::now() >= end) return false;
        if (framesWhileMinimised || !minimised) {
            host::PresentPicture(pattern.pixels.data(), screen::PICTURE_WIDTH,
                                 screen::PICTURE_HEIGHT, screen::PICTURE_WIDTH,
                                 pattern.palette.data(), nullptr);
        }
        std::this_thread::sleep_for(PUMP_INTERVAL);
    }
}

std::optional<xsession::Geometry> WindowTest::GeometryOnceIt(
    const std::function<bool(const xsession::Geometry&)>& matches)
{
    std::optional<xsession::Geometry> geometry;
    PumpUntil(
        [&] {
            // Each reading replaces the last, so after a timeout the caller gets the latest one,
            // which may be empty or not match.
            geometry = session->WindowGeometry(id);
            return geometry.has_value() && matches(*geometry);
        },
        EVENT_DEADLINE);
    return geometry;
}

bool WindowTest::Xdotool(const std::string& arguments)
{
    return runs::RunCommand("DISPLAY='" + session->Display() + "' timeout 5 xdotool " + arguments +
                            " 2>/dev/null")
               .status == 0;
}

}  // namespace xwindow
