// The Win32 host's picture: laid out on the window (layout.h), drawn where it changed into the
// system's canvas (picture.h), shown, paced to its 1/60 s slot (pacing.h), dimmed while paused
// (paused_picture.h), and saved on Print Screen (screenshot.h), with what that came to over the
// picture for a while (notice_line.h).
#include <ctime>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/layout.h"
#include "platform/host/notice_line.h"
#include "platform/host/pacing.h"
#include "platform/host/paused_picture.h"
#include "platform/host/picture.h"
#include "platform/host/presenting.h"
#include "platform/host/screenshot.h"
#include "platform/win32/win32_host.h"

namespace {
// Where the picture lands on the window, and the canvas it is drawn into.
struct Screen {
    int width = 0;
    int height = 0;
    int pictureWidth = 0;
    int pictureHeight = 0;
    std::uint32_t* pixels = nullptr;
    int pitch = 0;
    platform::PictureView view;
    std::vector<win32_host::Rect> changed;
};
Screen screen;

// The dimmed picture that stands while paused, and a Print Screen waiting for the next frame.
presenting::Frames frames;

pacing::Slots slots;
// What the last Print Screen came to, over the picture for a while.
notice_line::Line line;

bool NeedsLayOut(int width, int height, const platform::Picture& picture)
{
    return width != screen.width || height != screen.height ||
           picture.width != screen.pictureWidth || picture.height != screen.pictureHeight;
}

void LayOut(int width, int height, const platform::Picture& picture)
{
    screen.width = width;
    screen.height = height;
    screen.pictureWidth = picture.width;
    screen.pictureHeight = picture.height;
    const layout::Place place = layout::PlacePicture(width, height, picture.width, picture.height);
    screen.pixels =
        win32_host::MakeCanvas({place.x, place.y, place.width, place.height}, screen.pitch);
    platform::SizePictureView(screen.view, picture.width, picture.height, place.width,
                              place.height);
}

void DrawFrame(const platform::Picture& picture, const PALETTEENTRY* palette)
{
    screen.changed.clear();
    for (const platform::ShownRect& rect :
         notice_line::DrawPictureAndLine(screen.view, line, picture, palette, screen.pixels,
                                         screen.pitch, host::Milliseconds())) {
        screen.changed.push_back({rect.x, rect.y, rect.width, rect.height});
    }
    win32_host::ShowCanvas(screen.changed);
}

// The system's writer, with the shared contract's outcomes.
screenshot::WriteResult WriteWithSystem(const std::string& path, const platform::Picture& picture,
                                        const PALETTEENTRY* palette)
{
    static_assert(sizeof(PALETTEENTRY) == 4, "red, green, blue, flags: the writer's layout");
    std::string reason;
    switch (win32_host::WritePng(path, picture.pixels, picture.width, picture.height, picture.pitch,
                                 reinterpret_cast<const std::uint8_t*>(palette), reason)) {
        case win32_host::WriteOutcome::Saved:
            return {screenshot::Outcome::Saved, {}};
        case win32_host::WriteOutcome::NameTaken:
            return {screenshot::Outcome::NameTaken, {}};
        case win32_host::WriteOutcome::Failed:
            break;
    }
    return {screenshot::Outcome::Failed, reason};
}

void SaveScreenshot(const platform::Picture& picture, const PALETTEENTRY* palette)
{
    notice_line::ShowReport(line,
                            screenshot::SaveAt(win32_host::PicturesFolder(), std::time(nullptr),
                                               picture, palette, WriteWithSystem),
                            host::Milliseconds());
}

// On the window's drawing area as it is now, laid out again when that changed.
void Show(const platform::Picture& picture, const PALETTEENTRY* palette)
{
    int areaWidth = 0;
    int areaHeight = 0;
    win32_host::DrawingAreaSize(areaWidth, areaHeight);
    if (areaWidth <= 0 || areaHeight <= 0) {
        return;
    }
    if (NeedsLayOut(areaWidth, areaHeight, picture)) {
        LayOut(areaWidth, areaHeight, picture);
    }
    if (screen.pixels != nullptr) {
        DrawFrame(picture, palette);
    }
}

void WaitForFrameSlot()
{
    if (slots.ticksPerSecond == 0) {
        slots.ticksPerSecond = win32_host::TicksPerSecond();
    }
    win32_host::SleepUntil(pacing::NextDeadline(slots, win32_host::Ticks()));
}

constexpr presenting::HostSteps STEPS = {Show, SaveScreenshot};
}  // namespace

namespace win32_host {
void WantScreenshot()
{
    frames.screenshotWanted = true;
}

void ShowPausedPicture()
{
    // A window of another size (Alt+Enter while paused) has a new canvas to draw it into.
    int areaWidth = 0;
    int areaHeight = 0;
    win32_host::DrawingAreaSize(areaWidth, areaHeight);
    if (areaWidth != screen.width || areaHeight != screen.height) {
        paused_picture::NoteLost(frames.paused);
    }
    notice_line::TakeDown(line, screen.view);
    if (const auto picture = paused_picture::ToShow(frames.paused, screen.view)) {
        Show(*picture, frames.paused.palette.data());
    }
}
}  // namespace win32_host

namespace host {
void PresentPicture(const BYTE* pixels, int width, int height, int pitch,
                    const PALETTEENTRY* palette, const RowSource* rowSources)
{
    presenting::ShowFrame(frames, STEPS, {pixels, width, height, pitch, rowSources}, palette);
    WaitForFrameSlot();
}
}  // namespace host
