// The one reader of regular files, behind the KERNEL file calls and image loading.
#pragma once

#include <cstddef>
#include <set>
#include <vector>

#include "platform/kernel.h"
#include "platform/win32.h"

namespace platform {
// LoadImageA with LR_LOADFROMFILE: the whole of a regular file of 1 to `limit` bytes, relative to
// the working directory; empty for a missing, unreadable, empty or larger file, and for anything
// that is not a regular file (a named pipe could stall the open).
std::vector<BYTE> ReadWholeFile(const char* path, std::size_t limit);
// Every file _lopen opened and nobody closed (resources.cpp; the headless host closes them
// between tests).
extern std::set<HFILE> openFiles;
}  // namespace platform
