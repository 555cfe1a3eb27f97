// The SDL host's answers that need no window: linked resources, clocks, sleeping and the
// debugger's text.
#include <cstdio>
#include <ctime>

#include "platform/host/host.h"
#include "platform/sdl/sdl_host.h"

namespace {
constexpr std::int64_t NANOSECONDS_PER_MILLISECOND = 1'000'000;
}  // namespace

namespace sdl_host {
std::int64_t MonotonicNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * NANOSECONDS_PER_SECOND + now.tv_nsec;
}
}  // namespace sdl_host

namespace host {
std::span<const platform::LinkedResource> ModuleResources()
{
    return {platform::LINKED_RESOURCES, platform::LINKED_RESOURCE_COUNT};
}

std::uint32_t Milliseconds()
{
    return static_cast<std::uint32_t>(sdl_host::MonotonicNanoseconds() /
                                      NANOSECONDS_PER_MILLISECOND);
}

void SleepMilliseconds(std::uint32_t milliseconds)
{
    SDL_Delay(milliseconds);
}

void WriteDebugText(const char* text)
{
    std::fputs(text, stderr);
}
}  // namespace host
