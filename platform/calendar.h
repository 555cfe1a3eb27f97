// The calendar time, the one thing the game asks of the platform that has no Windows name: the
// host's calendar here, so that a test can set it.
#pragma once

#include <cstdint>

// StartPlay seeds its generator with it: calendar time in whole seconds.
std::int64_t GetCalendarSeconds();
