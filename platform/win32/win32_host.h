// What the Win32 host's two halves ask of each other, in plain types only. The files that include
// <windows.h> and those that include the stand-in's headers cannot be one file, as both declare
// the same Windows names; they meet here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace win32_host {
// A rectangle in a window's pixels.
struct Rect {
    int x;
    int y;
    int width;
    int height;
};

// ---- The system's side: files that include <windows.h>.

// window.cpp

// host::OpenWindow, once: per-monitor DPI awareness first, then a hidden
// window, borderless over its monitor or, when `windowed`, with a frame around a width x height
// picture area. False when no window can be had.
bool OpenWindow(const char* title, int width, int height, bool windowed);
void ShowWindow();
void DestroyWindow();
// host::PumpEvents: hands every waiting system message to the window procedure, which calls the
// stand-in's side below. While the game waits (minimised or paused) it first sleeps until a
// message comes (or, with a pad in front, a pad's next look) with the fine timer given back.
void PumpEvents(bool gameWaits);
// Whether the window is the foreground one: keys and pads are read only then.
bool InFront();
// host::IsKeyDown: the keyboard's own answer for a virtual key while the window is in front, else
// false.
bool IsKeyDown(int virtualKey);
void ShowPointer(bool visible);
// host::ShowMessageBox: the system's box over the window; the window does not minimise for it.
void ShowMessageBox(const char* caption, const char* text);
// system_dlls.cpp, the process entry's first call: every library loaded at run time, by the
// program or by the system's own libraries for it, comes from System32 alone.
void RestrictLibrarySearch();
// The process entry, for --help, --version and a refused option: the `console` text on standard
// output when that goes somewhere (a pipe or a file), else the `lines` text in a message box, with
// the error icon for a refusal.
void ShowText(const char* console, const char* lines, bool refusal);

// screen.cpp

// The presentation, each frame: the window's drawing area now; 0 x 0 while there is none or it
// is minimised.
void DrawingAreaSize(int& width, int& height);
// The presentation, on a new layout: a picture-sized 32-bit canvas at `place` in the window (the
// rest of the window is dark border), its rows `pitch` bytes apart; null when none can be had.
std::uint32_t* MakeCanvas(const Rect& place, int& pitch);
// The presentation, after drawing into the canvas: the rectangle around those of its rectangles
// reaches the window in one copy (all of it, with the borders, after a new canvas).
void ShowCanvas(const std::vector<Rect>& changed);
// host::DestroyWindow: the canvas goes.
void FreeCanvas();

// clock.cpp

// The performance counter and its rate: the pacing's clock.
std::int64_t Ticks();
std::int64_t TicksPerSecond();
// The presentation: sleeps, never spins, until the counter reaches `deadline`.
void SleepUntil(std::int64_t deadline);
// The event pump: the 1 ms timer, so that Sleep wakes within a millisecond of a frame's slot,
// held while frames are paced and given back while the game waits (a system-wide setting that
// costs every program power).
void HoldFineTimer(bool hold);
void SleepMilliseconds(std::uint32_t milliseconds);
void WriteDebugText(const char* text);

// module_bitmaps.cpp

// One bitmap resource of the executable: its name and its packed bitmap.
struct BitmapResource {
    std::string name;
    const std::uint8_t* bits;
    std::size_t size;
};
// host::ModuleResources, once: every RT_BITMAP resource with a text name.
std::vector<BitmapResource> BitmapResources();

// pads.cpp

constexpr int PAD_SLOTS = 4;
// One XInput pad at one moment, as the shared mapping needs it.
struct PadReading {
    bool dpadLeft;
    bool dpadRight;
    bool a;
    bool start;
    bool back;
    float stickX;  // -1 full left to 1 full right
};
// The stand-in's side, on every event pump: the pads now, an empty slot all released. No XInput
// DLL means no pads.
void ReadPads(PadReading (&pads)[PAD_SLOTS]);
// The event pump: whether the last read found any pad.
bool PadsConnected();

// pictures.cpp

// Print Screen: the user's Pictures folder as UTF-8, empty when the system names none.
std::string PicturesFolder();
enum class WriteOutcome { Saved, NameTaken, Failed };
// Print Screen's writer: a new file at `path` (UTF-8) only where nothing has that path, holding
// the width x height picture (rows `pitch` bytes apart) and its 256 colours (red, green, blue,
// each entry 4 bytes) as an 8-bit indexed PNG by the system's imaging component. Removes what it
// made on failure, with `reason` saying why.
WriteOutcome WritePng(const std::string& path, const std::uint8_t* pixels, int width, int height,
                      int pitch, const std::uint8_t* palette, std::string& reason);

// ---- The stand-in's side: files that include the stand-in's headers.

// host.cpp, called from the window procedure: a window-system event for the game's queue, with
// the message numbers and flags the stand-in uses, which are Windows' own.
void QueueMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
// A key's message (WM_KEYDOWN, WM_SYSKEYUP...) for the game, but for the pause keys, whose
// presses that are no repeat pause or go on and which the game never sees.
void QueueKey(unsigned message, std::uintptr_t virtualKey, bool altHeld, bool repeated);
// The window's changes, for the shared window state (pausing.h): minimised (SIZE_MINIMIZED),
// restored (any other WM_SIZE), the focus gained or lost.
void NoteMinimised();
void NoteRestored();
void NoteFocus(bool gained);
// The window procedure, on a pointer move over the window: one WM_SETCURSOR per burst.
void QueuePointerMessage();

// presentation.cpp, from the window procedure

// Print Screen: the next frame shown is saved.
void WantScreenshot();

// presentation.cpp, from host::PumpEvents while paused: no frame comes, so the last picture
// drawn is shown through the dimmed palette, laid out again if the window changed.
void ShowPausedPicture();
}  // namespace win32_host
