// The calendar time, the one thing the game asks of the platform that has no Windows name: the C
// library's here.
#pragma once

#include <cstdint>
#include <ctime>

// StartPlay seeds its generator with it: calendar time in whole seconds.
inline std::int64_t GetCalendarSeconds()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}
