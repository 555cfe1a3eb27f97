// The table of bitmaps linked into the executable (assets/), read by the resource calls.
#pragma once

#include <cstddef>

#include "platform/win32.h"

namespace platform {
struct LinkedResource {
    const char* name;
    const BYTE* begin;
    const BYTE* end;
};
}  // namespace platform

namespace platform {
// Defined by the assets' generated table, or empty in builds without resources.
extern const LinkedResource* const LINKED_RESOURCES;
extern const std::size_t LINKED_RESOURCE_COUNT;
}  // namespace platform
