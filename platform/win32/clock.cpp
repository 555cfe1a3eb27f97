// The Win32 host's clock, sleep and debugger text: the performance counter for the pacing, Sleep
// on the 1 ms timer that OpenWindow asks for.
#include "platform/win32/system_window.h"
#include "platform/win32/win32_host.h"

namespace {
constexpr std::int64_t MILLISECONDS_PER_SECOND = 1000;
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

void SleepMilliseconds(std::uint32_t milliseconds)
{
    Sleep(milliseconds);
}

void WriteDebugText(const char* text)
{
    OutputDebugStringA(text);
}
}  // namespace win32_host
