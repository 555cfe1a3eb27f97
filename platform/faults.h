// Made failures: the test controls name an operation and the code it answers.
#pragma once

#include "platform/win32.h"

namespace platform {
// True when the named operation must fail now; its code goes to *code.
bool OperationFails(const char* operation, HRESULT* code);
}  // namespace platform
