// The headless host: no window system; keys, clock and calendar come from the test controls, and
// what the program shows is captured for the tests to read.
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "platform/messages.h"
#include "platform/reset.h"
#include "platform/test_controls.h"

namespace {
constexpr int KEY_COUNT = 256;

std::array<bool, KEY_COUNT> keysDown{};
std::function<void()> idleCallback;
int turnLimit = 0;
int idleTurns = 0;
std::uint32_t clockMilliseconds = 0;
std::int64_t calendarSeconds = 0;
bool pointerVisible = true;

std::vector<std::string> debugLines;
std::vector<testing_controls::MessageBoxRecord> messageBoxes;
std::vector<testing_controls::SleepRecord> sleeps;

const BYTE* shownPixels = nullptr;
int shownPitch = 0;
const PALETTEENTRY* shownPalette = nullptr;
int framesShown = 0;

bool IsKeyCode(int virtualKey)
{
    return virtualKey >= 0 && virtualKey < KEY_COUNT;
}

// Counted outside the idle callback, so that a loop which no longer reaches it is stopped too.
void CountTowardsTheLimit(int count)
{
    if (turnLimit > 0 && count > turnLimit) {
        throw testing_controls::TurnLimitReached{};
    }
}

void ResetHost()
{
    keysDown.fill(false);
    idleCallback = nullptr;
    turnLimit = 0;
    idleTurns = 0;
    clockMilliseconds = 0;
    calendarSeconds = 0;
    pointerVisible = true;
    debugLines.clear();
    messageBoxes.clear();
    sleeps.clear();
    shownPixels = nullptr;
    shownPitch = 0;
    shownPalette = nullptr;
    framesShown = 0;
}
}  // namespace

namespace host {
bool OpenWindow(const char*)
{
    return true;
}

void ShowWindow() {}

void CloseWindow() {}

void PumpEvents()
{
    CountTowardsTheLimit(++idleTurns);
    // A copy, so that the callback may replace or clear itself while it runs.
    std::function<void()> callback = idleCallback;
    if (callback) {
        callback();
    }
}

bool IsKeyDown(int virtualKey)
{
    return IsKeyCode(virtualKey) && keysDown[virtualKey];
}

void ShowPointer(bool visible)
{
    pointerVisible = visible;
}

std::uint32_t Milliseconds()
{
    return clockMilliseconds;
}

// Tests move the clock themselves; waiting here would only slow them.
void SleepMilliseconds(std::uint32_t milliseconds)
{
    sleeps.push_back({milliseconds, framesShown});
    CountTowardsTheLimit(static_cast<int>(sleeps.size()));
}

std::int64_t CalendarSeconds()
{
    return calendarSeconds;
}

void WriteDebugText(const char* text)
{
    debugLines.emplace_back(text);
}

void ShowMessageBox(const char* caption, const char* text)
{
    messageBoxes.push_back({caption, text, testing_controls::LiveDirectDrawObjects()});
}

void PresentPicture(const BYTE* pixels, int pitch, const PALETTEENTRY* palette)
{
    shownPixels = pixels;
    shownPitch = pitch;
    shownPalette = palette;
    ++framesShown;
}
}  // namespace host

namespace testing_controls {
void ResetPlatform()
{
    platform::ResetMessages();
    platform::ResetFaults();
    platform::ResetResources();
    platform::ResetSurfaces();
    ResetHost();
}

void PostHostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    platform::QueueHostMessage(message, wParam, lParam);
}

void SetKeyDown(int virtualKey, bool down)
{
    if (IsKeyCode(virtualKey)) {
        keysDown[virtualKey] = down;
    }
}

void SetIdleCallback(std::function<void()> callback)
{
    idleCallback = std::move(callback);
}

void SetTurnLimit(int turns)
{
    turnLimit = turns;
}

void SetClock(std::uint32_t milliseconds)
{
    clockMilliseconds = milliseconds;
}

// Unsigned arithmetic: the clock wraps at 2^32 as the real one does.
void AdvanceClock(std::uint32_t milliseconds)
{
    clockMilliseconds += milliseconds;
}

void SetCalendarSeconds(std::int64_t seconds)
{
    calendarSeconds = seconds;
}

const std::vector<std::string>& DebugLines()
{
    return debugLines;
}

const std::vector<MessageBoxRecord>& MessageBoxes()
{
    return messageBoxes;
}

const std::vector<SleepRecord>& Sleeps()
{
    return sleeps;
}

const BYTE* ShownPixels()
{
    return shownPixels;
}

int ShownPitch()
{
    return shownPitch;
}

const PALETTEENTRY* ShownPalette()
{
    return shownPalette;
}

int FramesShown()
{
    return framesShown;
}

bool PointerVisible()
{
    return pointerVisible;
}
}  // namespace testing_controls
