// Clocks, sleeping, debugger output, resources and files: the system's, and the calendar.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/win32.h"

// StartPlay seeds its generator with it: calendar time in whole seconds, from the C library.
inline std::int64_t GetCalendarSeconds()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}
