// The browser host's calls into page.js, and the unpacking of what it answers.
#include "platform/web/page.h"

extern "C" {
// C linkage keeps these names unmangled, so that they match the functions page.js supplies. Truth
// values cross as int, zero for false, and the wrappers below convert them to and from bool.
int torvak_open(const char* title, const char* keys);
void torvak_focus();
void torvak_end();
int torvak_next_event(char* code, char* key, int capacity);
int torvak_pad_count();
int torvak_pad_button_held(int pad, int button);
double torvak_pad_stick_x(int pad);
int torvak_view_width();
int torvak_view_height();
void torvak_place_canvas(int left, int top, int width, int height, int whole);
void torvak_show_pointer(int visible);
void torvak_size_canvas(int width, int height);
void torvak_show_rect(const std::uint32_t* pixels, int width, int height, int x, int y,
                      int rectWidth, int rectHeight);
double torvak_wait_for_frame_at(double time);
double torvak_wait_for_frame_before(double slot);
void torvak_write_debug(const char* text);
void torvak_alert(const char* caption, const char* text);
void torvak_offer_picture(const char* name, const BYTE* pixels, int width, int height, int pitch,
                          const PALETTEENTRY* palette);
}

namespace {
// An event as page.js packs it: the kind in bits 12-13, flags in bits 8-10.
constexpr int NO_EVENT = -1;
// Example: 0x1100 unpacks to kind 1, Shown, with pressed set and the other flags clear: the page
// came into view.
constexpr int PRESSED_BIT = 1 << 8;
constexpr int ALT_BIT = 1 << 9;
constexpr int REPEAT_BIT = 1 << 10;
// The kind is taken by this shift alone, without a mask, so a packed event may carry nothing above
// the kind. The numbers page.js sends must follow the order of EventKind, from Key as 0 to Resized
// as 3.
constexpr int KIND_SHIFT = 12;
}  // namespace

namespace page {
bool Open(const char* title, const char* keys)
{
    return torvak_open(title, keys) != 0;
}

void Focus()
{
    torvak_focus();
}

void End()
{
    torvak_end();
}

bool NextEvent(Event& event)
{
    // One capacity serves both buffers, which holds only while code and key have the same size.
    const int packed = torvak_next_event(event.code, event.key, Event::NAME_BYTES);
    // This test must come before the unpacking: -1 has every bit set and would read as a pressed,
    // repeated key event with Alt held and a kind outside EventKind. On false the event's kind and
    // flags stay as they were.
    if (packed == NO_EVENT) {
        return false;
    }
    event.kind = static_cast<EventKind>(packed >> KIND_SHIFT);
    event.pressed = (packed & PRESSED_BIT) != 0;
    event.altHeld = (packed & ALT_BIT) != 0;
    event.repeated = (packed & REPEAT_BIT) != 0;
    return true;
}

int PadCount()
{
    return torvak_pad_count();
}

bool PadButtonHeld(int pad, int button)
{
    return torvak_pad_button_held(pad, button) != 0;
}

double PadStickX(int pad)
{
    return torvak_pad_stick_x(pad);
}

int ViewWidth()
{
    return torvak_view_width();
}

int ViewHeight()
{
    return torvak_view_height();
}

void PlaceCanvas(int left, int top, int width, int height, bool whole)
{
    // The flag crosses as exactly 1 or 0, as in ShowPointer.
    torvak_place_canvas(left, top, width, height, whole ? 1 : 0);
}

void ShowPointer(bool visible)
{
    torvak_show_pointer(visible ? 1 : 0);
}

void SizeCanvas(int width, int height)
{
    torvak_size_canvas(width, height);
}

void ShowRect(const std::uint32_t* pixels, int width, int height, int x, int y, int rectWidth,
              int rectHeight)
{
    torvak_show_rect(pixels, width, height, x, y, rectWidth, rectHeight);
}

void WaitForFrameAt(double time)
{
    // The number that comes back is dropped, here and in WaitForFrameBefore: callers get only the
    // wait.
    torvak_wait_for_frame_at(time);
}

void WaitForFrameBefore(double slot)
{
    torvak_wait_for_frame_before(slot);
}

void WriteDebugText(const char* text)
{
    torvak_write_debug(text);
}

void Alert(const char* caption, const char* text)
{
    torvak_alert(caption, text);
}

void OfferPicture(const char* name, const BYTE* pixels, int width, int height, int pitch,
                  const PALETTEENTRY* palette)
{
    torvak_offer_picture(name, pixels, width, height, pitch, palette);
}
}  // namespace page
