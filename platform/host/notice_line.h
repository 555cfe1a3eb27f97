// The line a host shows over its picture for a while (what Print Screen came to), in the game's
// own 8x16 bitmap font from the STRINGS sheet, drawn into the host's screen pixels after the
// picture: the game's picture and the saved file never hold it. The SDL, browser, Win32 and
// headless hosts call it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/picture.h"
#include "platform/host/screenshot.h"
#include "platform/win32.h"

namespace notice_line {
// How long a line stands.
constexpr std::uint32_t SHOWN_MILLISECONDS = 2000;

// Its place and size in picture pixels, scaled with the picture: a dark band near the bottom
// left, the text inside it.
constexpr int LEFT = 4;
constexpr int BOTTOM_GAP = 20;
constexpr int PADDING_X = 4;
constexpr int PADDING_Y = 2;
constexpr int GLYPH_WIDTH = 8;
constexpr int GLYPH_HEIGHT = 16;
constexpr int BAND_HEIGHT = GLYPH_HEIGHT + 2 * PADDING_Y;
// The same on every host's colour order: its three channels alike.
constexpr std::uint8_t BAND_GREY = 16;
// The STRINGS sheet's rows of glyphs used: the frame-rate line's blue for a save, red for none.
constexpr int SAVED_FONT_ROW = 0;
constexpr int FAILED_FONT_ROW = 2;

// One host's line: what it says, since when, and where it was drawn.
struct Line {
    // The host's screen takes red in the low byte of a pixel (the canvas), not blue.
    bool redFirst = false;
    bool showing = false;
    screenshot::Report report = {};
    std::uint32_t since = 0;
    // On the screen since it was set, at `place` (the view's pixels).
    bool drawn = false;
    platform::ShownRect place = {};
};

// Each drawing host, after a Print Screen, with its millisecond clock: the report's line shows
// from `now`, in place of any line showing.
void ShowReport(Line& line, const screenshot::Report& report, std::uint32_t now);

// The SDL host, on each look at its events while paused: whether the picture must be drawn again
// for the line, a new one to show or one whose time is up.
bool Due(const Line& line, std::uint32_t now);

// The browser and Win32 hosts, while paused: a line showing goes with the next picture drawn, as
// their pause waits for events and could not take it down on time.
void TakeDown(Line& line, platform::PictureView& view);

// Every drawing host, in place of platform::DrawPicture (same arguments and result): the picture
// as DrawPicture draws it; while a line shows, the line over it, drawn again where the picture
// under it changed; a line whose time is up is taken off by drawing the picture under it again.
// With no line this costs DrawPicture and one test. Relies on a view of at least 1x1.
const std::vector<platform::ShownRect>& DrawPictureAndLine(platform::PictureView& view, Line& line,
                                                           const platform::Picture& picture,
                                                           const PALETTEENTRY* palette,
                                                           std::uint32_t* dest, int destPitch,
                                                           std::uint32_t now);

// DrawPictureAndLine, and the tests: the report's text as the font draws it on a view
// `viewWidth` pixels wide at `scale` (upper case, one '?' for each character the font lacks),
// shortened to fit inside the band.
std::string TextFor(const screenshot::Report& report, int viewWidth, int scale);
}  // namespace notice_line
