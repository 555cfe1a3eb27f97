// The Win32 host's picture: laid out on the window (layout.h), drawn where it changed into the
// system's canvas (picture.h), shown, paced to its 1/60 s slot (pacing.h), dimmed while paused
// (pausing.h), and saved on Print Screen (screenshot.h).
#include <array>
#include <ctime>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/layout.h"
#include "platform/host/pacing.h"
#include "platform/host/pausing.h"
#include "platform/host/picture.h"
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

// The last picture before the pause, kept from the view at the first look while paused.
struct PausedPicture {
    bool kept = false;
    std::vector<BYTE> pixels;
    int width = 0;
    int height = 0;
    std::array<PALETTEENTRY, platform::PALETTE_ENTRIES> palette = {};
};
PausedPicture paused;

pacing::Slots slots;
// Print Screen is served by the next flip, which has the frame's picture and palette at hand.
bool screenshotWanted = false;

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
         platform::DrawPicture(screen.view, picture, palette, screen.pixels, screen.pitch)) {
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
    screenshot::SaveAt(win32_host::PicturesFolder(), std::time(nullptr), picture, palette,
                       WriteWithSystem);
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
}  // namespace

namespace win32_host {
void WantScreenshot()
{
    screenshotWanted = true;
}

void ShowPausedPicture()
{
    const platform::PictureView& view = screen.view;
    if (!paused.kept) {
        // Nothing was drawn before the first frame.
        if (!view.drawnValid) {
            return;
        }
        paused = {true, view.drawn, view.pictureWidth, view.pictureHeight,
                  pausing::DimPalette(view.drawnPalette.data())};
    }
    // Drawn again only where the canvas differs: nothing, unless the window changed.
    Show({paused.pixels.data(), paused.width, paused.height, paused.width}, paused.palette.data());
}
}  // namespace win32_host

namespace host {
void PresentPicture(const BYTE* pixels, int width, int height, int pitch,
                    const PALETTEENTRY* palette)
{
    const platform::Picture picture = {pixels, width, height, pitch};
    paused.kept = false;
    // Shown first, then the wait: the flip returns on its slot, however long the system took.
    Show(picture, palette);
    if (screenshotWanted) {
        screenshotWanted = false;
        SaveScreenshot(picture, palette);
    }
    WaitForFrameSlot();
}
}  // namespace host
