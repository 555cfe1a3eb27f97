// For builds that must find no linked bitmaps and fall back to files.
#include "platform/resource_table.h"

namespace platform {
const LinkedResource* const LINKED_RESOURCES = nullptr;
const std::size_t LINKED_RESOURCE_COUNT = 0;
}  // namespace platform
