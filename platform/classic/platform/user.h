// Windows, messages, keys, the cursor, the message box and text formatting: the system's.
#pragma once

#include "platform/win32.h"
