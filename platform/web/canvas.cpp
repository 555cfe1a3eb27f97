// The browser host's picture: laid out in the browser window (layout.h), drawn into the canvas
// where it changed (picture.h), paced against the browser's animation frames (pacing.h), and
// while paused the last picture dimmed (paused_picture.h); Print Screen's download, and over the
// picture what it came to (notice_line.h).
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/layout.h"
#include "platform/host/notice_line.h"
#include "platform/host/pacing.h"
#include "platform/host/paused_picture.h"
#include "platform/host/picture.h"
#include "platform/host/presenting.h"
#include "platform/host/screenshot.h"
#include "platform/web/page.h"
#include "platform/web/web_host.h"

namespace {
// The pacing rule's clock: microseconds of emscripten_get_now.
constexpr std::int64_t TICKS_PER_SECOND = 1'000'000;
constexpr double TICKS_PER_MILLISECOND = 1000;
constexpr int BYTES_PER_PIXEL = 4;

// The frames' state; the dimmed picture is in the canvas's colour order, as the view is.
presenting::Frames frames;
// What the last Print Screen came to, over the picture for a while, in the canvas's colour order.
notice_line::Line line = {.redFirst = true};

// The picture as the canvas holds it: RGBA bytes, `scale` x `scale` canvas pixels per picture
// pixel, where the browser shrinks it smoothly to its place.
struct Canvas {
    int width = 0;
    int height = 0;
    int scale = 0;
    platform::PictureView view;
    std::vector<std::uint32_t> pixels;
};
Canvas canvas;

pacing::Slots slots = {TICKS_PER_SECOND};

// Print Screen's writer for the page: the PNG is offered as a download of that name.
screenshot::WriteResult OfferDownload(const std::string& name, const platform::Picture& picture,
                                      const PALETTEENTRY* palette)
{
    page::OfferPicture(name.c_str(), picture.pixels, picture.width, picture.height, picture.pitch,
                       palette);
    return {screenshot::Outcome::Saved, {}};
}

void SaveScreenshot(const platform::Picture& picture, const PALETTEENTRY* palette)
{
    notice_line::ShowReport(
        line, screenshot::SaveAt({}, std::time(nullptr), picture, palette, OfferDownload),
        host::Milliseconds());
}

// A new picture size or drawn scale: the canvas takes it, and the next frame is drawn whole.
void SizeCanvas(int width, int height, int scale)
{
    canvas.width = width;
    canvas.height = height;
    canvas.scale = scale;
    canvas.pixels.assign(static_cast<std::size_t>(width) * scale * height * scale, 0);
    platform::SizePictureView(canvas.view, width, height, width * scale, height * scale);
    page::SizeCanvas(width * scale, height * scale);
    paused_picture::NoteLost(frames.paused);
}

// The canvas takes red, green, blue, alpha in that order in memory: the shared conversion's
// 32-bit pixels come out so when red and blue trade places in the palette.
std::array<PALETTEENTRY, platform::PALETTE_ENTRIES> CanvasPalette(const PALETTEENTRY* palette)
{
    std::array<PALETTEENTRY, platform::PALETTE_ENTRIES> swapped;
    for (int i = 0; i < platform::PALETTE_ENTRIES; ++i) {
        swapped[i] = {palette[i].peBlue, palette[i].peGreen, palette[i].peRed, palette[i].peFlags};
    }
    return swapped;
}

// Through a palette in the canvas's colour order.
void DrawFrame(const platform::Picture& picture, const PALETTEENTRY* palette)
{
    const int width = canvas.width * canvas.scale;
    const std::vector<platform::ShownRect>& drawn =
        notice_line::DrawPictureAndLine(canvas.view, line, picture, palette, canvas.pixels.data(),
                                        width * BYTES_PER_PIXEL, host::Milliseconds());
    for (const platform::ShownRect& rect : drawn) {
        page::ShowRect(canvas.pixels.data(), width, canvas.height * canvas.scale, rect.x, rect.y,
                       rect.width, rect.height);
    }
}

// Where the page is open: a new picture size places the canvas anew.
void Show(const platform::Picture& picture, const PALETTEENTRY* palette)
{
    if (!web_host::PageOpen()) {
        return;
    }
    if (picture.width != canvas.width || picture.height != canvas.height) {
        canvas.width = picture.width;
        canvas.height = picture.height;
        canvas.scale = 0;
        web_host::PlaceCanvas();
    }
    DrawFrame(picture, CanvasPalette(palette).data());
}

// The shared pacing rule gives the slot; the game's Sleep after the flip then wakes it on the
// slot's animation frame, where what it draws is shown in that same frame.
void WaitForFrameSlot()
{
    const auto now = static_cast<std::int64_t>(emscripten_get_now() * TICKS_PER_MILLISECOND);
    const std::int64_t deadline = pacing::NextDeadline(slots, now);
    // Told even when it has come: the sleep after the flip goes by the slot.
    page::WaitForFrameBefore(static_cast<double>(deadline) / TICKS_PER_MILLISECOND);
}

constexpr presenting::HostSteps STEPS = {Show, SaveScreenshot};
}  // namespace

namespace web_host {
// The picture's place in the browser window, by the page's rule (layout.h).
void PlaceCanvas()
{
    if (canvas.width == 0 || canvas.height == 0) {
        return;
    }
    const layout::PagePlace placed =
        layout::PlaceOnPage(std::max(1, page::ViewWidth()), std::max(1, page::ViewHeight()),
                            canvas.width, canvas.height);
    if (placed.drawnScale != canvas.scale) {
        SizeCanvas(canvas.width, canvas.height, placed.drawnScale);
    }
    const layout::Place& place = placed.place;
    page::PlaceCanvas(place.x, place.y, place.width, place.height, placed.whole);
}

void WantScreenshot()
{
    frames.screenshotWanted = true;
}

void ShowPausedPicture()
{
    notice_line::TakeDown(line, canvas.view);
    if (const auto picture = paused_picture::ToShow(frames.paused, canvas.view)) {
        DrawFrame(*picture, frames.paused.palette.data());
    }
}
}  // namespace web_host

namespace host {
void PresentPicture(const BYTE* pixels, int width, int height, int pitch,
                    const PALETTEENTRY* palette, const RowSource* rowSources)
{
    presenting::ShowFrame(frames, STEPS, {pixels, width, height, pitch, rowSources}, palette);
    WaitForFrameSlot();
}
}  // namespace host
