// What touches the outside world, behind one small interface with two implementations chosen at
// link time: the SDL host (host_sdl.cpp) for the executable, the headless host for tests.
#pragma once

#include <cstdint>

#include "platform/win32.h"

namespace host {
// CreateWindowExA: false when no window can be had; the SDL host prints the reason to stderr.
bool OpenWindow(const char* title);
// ShowWindow: takes the whole screen.
void ShowWindow();
// DestroyWindow.
void CloseWindow();
// PeekMessageA and GetMessageA when their queue is empty: moves waiting window-system events into
// the queue (platform::QueueHostMessage). May wait a few milliseconds while minimised.
void PumpEvents();
bool IsKeyDown(int virtualKey);
// SetCursor: shows or hides the pointer over the window.
void ShowPointer(bool visible);
std::uint32_t Milliseconds();
void SleepMilliseconds(std::uint32_t milliseconds);
std::int64_t CalendarSeconds();
void WriteDebugText(const char* text);
// MessageBoxA: modal; returns when closed.
void ShowMessageBox(const char* caption, const char* text);
// Flip: shows a 640x480 8-bit picture through the palette, paced at 60 a second.
void PresentPicture(const BYTE* pixels, int pitch, const PALETTEENTRY* palette);
}  // namespace host
