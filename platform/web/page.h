// The page around the game, as the browser host sees it: the canvas, the events the page keeps
// for the host, keys and gamepads held, and the page's own boxes and files (page.js).
#pragma once

#include <cstdint>

#include "platform/win32.h"

namespace page {
enum class EventKind { Key, Shown, PointerMoved, Resized };

// One thing that happened on the page since the host last looked.
struct Event {
    // A key's KeyboardEvent.code and .key, cut to the buffers' size.
    static constexpr int NAME_BYTES = 32;
    EventKind kind = EventKind::Key;
    char code[NAME_BYTES] = {};
    char key[NAME_BYTES] = {};
    // For a key: pressed or released. For Shown: the page came into view or went out of it.
    bool pressed = false;
    bool altHeld = false;
    bool repeated = false;
};

// OpenWindow: takes the page's canvas, starts listening to the page, titles it and shows the
// keys (one "name: what it does" line each) beside the page's own. False when the page has no
// canvas for the game.
bool Open(const char* title, const char* keys);
// ShowWindow: gives the canvas the keyboard.
void Focus();
// DestroyWindow: the page stops listening; the canvas keeps its last picture.
void End();
// PumpEvents: the oldest event not yet taken, false when none waits.
bool NextEvent(Event& event);
// The host's gamepad reading, over the browser's pads with the standard mapping: how many there
// are, whether pad `pad` holds the button at that place of the mapping, and its left stick's
// sideways travel, -1 to 1.
int PadCount();
bool PadButtonHeld(int pad, int button);
double PadStickX(int pad);
// The browser window's inside, in device pixels.
int ViewWidth();
int ViewHeight();
// Places the canvas in the browser window, in device pixels; `whole` when each picture pixel is
// a whole block of them, drawn sharp.
void PlaceCanvas(int left, int top, int width, int height, bool whole);
// ShowPointer.
void ShowPointer(bool visible);
// PresentPicture, on a new picture size: the canvas takes width x height pixels.
void SizeCanvas(int width, int height);
// PresentPicture: the canvas takes a rectangle of `pixels`, width x height RGBA pixels, when
// the program next gives the browser its turn (so `pixels` must hold until then): two frames drawn
// in one animation frame are put on the canvas once.
void ShowRect(const std::uint32_t* pixels, int width, int height, int x, int y, int rectWidth,
              int rectHeight);
// SleepMilliseconds: the browser runs until the first animation frame at or after `time` (on
// the emscripten_get_now clock), in which the program goes on.
void WaitForFrameAt(double time);
// PresentPicture's wait: the program goes on at the animation frame before the one nearest
// `slot`, at once when that has come, so that the sleep after the flip ends on the slot's frame.
void WaitForFrameBefore(double slot);
// PumpEvents, while the game waits (paused or hidden): the browser runs until the page has an
// event for the host, or, with a pad connected, until the next animation frame.
void WaitForEvent();
// WriteDebugText: complete lines go to the browser's console as they end.
void WriteDebugText(const char* text);
// ShowMessageBox: the page's alert, which blocks until closed.
void Alert(const char* caption, const char* text);
// Print Screen's writer: the 8-bit picture and its 256-entry palette as an indexed PNG, offered
// as a download named `name`; made after the call, so a failure is only a console line.
void OfferPicture(const char* name, const BYTE* pixels, int width, int height, int pitch,
                  const PALETTEENTRY* palette);
}  // namespace page
