// The clocks, sleeping, the calendar and debugger output, all passed to the host.
#include "platform/kernel.h"

#include "platform/calendar.h"
#include "platform/host/host.h"

DWORD GetTickCount()
{
    return host::Milliseconds();
}

DWORD timeGetTime()
{
    return host::Milliseconds();
}

void Sleep(DWORD milliseconds)
{
    host::SleepMilliseconds(milliseconds);
}

std::int64_t GetCalendarSeconds()
{
    return host::CalendarSeconds();
}

void OutputDebugStringA(const char* text)
{
    if (text != nullptr) {
        host::WriteDebugText(text);
    }
}
