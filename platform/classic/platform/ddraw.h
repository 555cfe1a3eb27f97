// DirectDraw: the system's, with the flips of the primary surface held to 60 a second.
#pragma once

#include "platform/win32.h"

// The game's rules assume 60 frames a second, but a flip need not wait for a 60 Hz refresh: Wine
// has none to wait for, and Windows may run the 640x480 mode at the monitor's 120 or 144 Hz. So
// the game's DirectDrawCreateEx is ours (paced_flip.cpp): it hands out the system's object, whose
// primary surfaces' Flip then waits for the next 1/60 s slot.
#define DirectDrawCreateEx PacedDirectDrawCreateEx
HRESULT PacedDirectDrawCreateEx(GUID* device, void** object, REFIID interfaceId, IUnknown* outer);
