// Clocks, sleeping, debugger output, resources and files: the system's.
#pragma once

#include "platform/win32.h"
