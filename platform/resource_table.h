// The table of bitmaps linked into the program (assets/ for Linux, platform/web/ for the page),
// which the SDL and browser hosts give as the module's resources; torvak.exe has real ones.
#pragma once

#include <cstddef>

#include "platform/win32.h"

namespace platform {
// One bitmap resource: its name and its packed bitmap, [begin, end).
struct LinkedResource {
    const char* name;
    const BYTE* begin;
    const BYTE* end;
};

// Defined by the assets' generated table, or empty in builds without resources.
extern const LinkedResource* const LINKED_RESOURCES;
extern const std::size_t LINKED_RESOURCE_COUNT;
}  // namespace platform
