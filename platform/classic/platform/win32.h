// On Windows the platform is the system's own: its headers, with nothing of ours in between.
#pragma once

// The game calls std::min and std::max, which the system's min and max macros would break.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif

#include <windows.h>

#include <ddraw.h>
#include <mmsystem.h>
