// Clocks, sleeping, debugger output, the module's resources and files (the KERNEL side).
#pragma once

#include "platform/user.h"
#include "platform/win32.h"

namespace platform {
struct LinkedResource;
}
using HRSRC = const platform::LinkedResource*;
using HGLOBAL = void*;
using HFILE = int;

constexpr HFILE HFILE_ERROR = -1;
constexpr int OF_READ = 0x0000;
// Resource types are small integers in the name's place.
inline const char* const RT_BITMAP = reinterpret_cast<const char*>(std::uintptr_t{2});

// WinMain seeds the frame clock with it: milliseconds of one monotonic clock, wrapping at 2^32.
DWORD GetTickCount();
// RunFrame: the same clock as GetTickCount.
DWORD timeGetTime();
// The loop, after each frame: gives up the processor for about this long.
void Sleep(DWORD milliseconds);
// Set-up lines and the bitmap utilities' troubles: the text, unchanged, to standard error.
void OutputDebugStringA(const char* text);

// Image loading: the program's own module for a null name.
HMODULE GetModuleHandleA(const char* name);
// DDLoadPalette: a bitmap linked into the executable under this name, or null.
HRSRC FindResourceA(HMODULE module, const char* name, const char* type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
// The packed bitmap: information header, colour table, pixels. Read-only, as on Windows, though
// the pointer is not const there either.
void* LockResource(HGLOBAL data);
// The size of the packed bitmap, so readers never pass its end.
DWORD SizeofResource(HMODULE module, HRSRC resource);

// DDLoadPalette's file fallback, relative to the working directory. A missing or unreadable
// file gives HFILE_ERROR; a read past the end gives the bytes that exist.
HFILE _lopen(const char* path, int mode);
UINT _lread(HFILE file, void* buffer, UINT count);
HFILE _lclose(HFILE file);
