// Bitmaps, device contexts, the stretch copy, pixels and fonts: the system's GDI.
#pragma once

#include "platform/win32.h"
