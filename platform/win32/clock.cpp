// The Win32 host's clock, sleep and debugger text: the performance counter for the pacing, Sleep
// on the 1 ms timer while frames are paced.
#include "platform/win32/system_window.h"
#include "platform/win32/win32_host.h"

// After <windows.h>, which it needs.
#include <mmsystem.h>

namespace {
constexpr std::int64_t MILLISECONDS_PER_SECOND = 1000;
// The system's default tick of 15.6 ms is a whole frame.
constexpr UINT TIMER_RESOLUTION_MS = 1;

bool fineTimerHeld = false;

// WINMM is no known DLL, so it is not imported: the loader would take one beside the program.
void CallTimerPeriod(const char* name)
{
    using PeriodCall = MMRESULT(WINAPI*)(UINT);
    if (auto call = win32_host::As<PeriodCall>(win32_host::SystemFunction(L"winmm.dll", name))) {
        call(TIMER_RESOLUTION_MS);
    }
}
}  // namespace

namespace win32_host {
std::int64_t Ticks()
{
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter.QuadPart;
}

std::int64_t TicksPerSecond()
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

void SleepUntil(std::int64_t deadline)
{
    const std::int64_t perSecond = TicksPerSecond();
    for (std::int64_t left = deadline - Ticks(); left > 0; left = deadline - Ticks()) {
        Sleep(static_cast<DWORD>((left * MILLISECONDS_PER_SECOND + perSecond - 1) / perSecond));
    }
}

void HoldFineTimer(bool hold)
{
    if (hold != fineTimerHeld) {
        fineTimerHeld = hold;
        CallTimerPeriod(hold ? "timeBeginPeriod" : "timeEndPeriod");
    }
}

void SleepMilliseconds(std::uint32_t milliseconds)
{
    Sleep(milliseconds);
}

void WriteDebugText(const char* text)
{
    OutputDebugStringA(text);
}
}  // namespace win32_host
