// The browser host: the page's canvas and its events, keys and gamepads, the clock, the alert
// box and the picture on the canvas, paced against the browser's animation frames.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/gamepads.h"
#include "platform/host/host.h"
#include "platform/host/keys.h"
#include "platform/host/layout.h"
#include "platform/standin/messages.h"
#include "platform/host/pacing.h"
#include "platform/host/pausing.h"
#include "platform/host/picture.h"
#include "platform/host/screenshot.h"
#include "platform/host/start_options.h"
#include "platform/web/page.h"

namespace {
constexpr int USAGE_COUNT = 256;
constexpr unsigned MINIMISED_WAIT_MILLISECONDS = 5;
// The pacing rule's clock: microseconds of emscripten_get_now.
constexpr std::int64_t TICKS_PER_SECOND = 1'000'000;
constexpr double TICKS_PER_MILLISECOND = 1000;
constexpr int BYTES_PER_PIXEL = 4;

// The standard mapping's place of each pad button the game has a use for (gamepads::Button).
constexpr int STANDARD_BUTTONS[gamepads::BUTTON_COUNT] = {14, 15, 0, 9, 8};

bool pageOpen = false;
pausing::State windowState;
bool pausedPictureShown = false;
// Print Screen is served by the next flip, which has the frame's picture and palette at hand.
bool screenshotWanted = false;
// Whether any pad held each button at the last look, so that a change is a press or a release.
std::array<bool, gamepads::BUTTON_COUNT> padButtonsHeld = {};

// The picture as the canvas holds it: RGBA bytes, one canvas pixel per picture pixel.
struct Canvas {
    int width = 0;
    int height = 0;
    platform::PictureView view;
    std::vector<std::uint32_t> pixels;
};
Canvas canvas;

pacing::Slots slots = {TICKS_PER_SECOND};

// The picture's place in the browser window, by the rule every host shares; whole-pixel scales
// are drawn sharp.
void PlaceCanvas()
{
    if (canvas.width == 0 || canvas.height == 0) {
        return;
    }
    const layout::Place place =
        layout::PlacePicture(std::max(1, page::ViewWidth()), std::max(1, page::ViewHeight()),
                             canvas.width, canvas.height);
    page::PlaceCanvas(
        place.x, place.y, place.width, place.height,
        layout::WholeScale(place.width, place.height, canvas.width, canvas.height) > 0);
}

void Tell(std::optional<WPARAM> activation)
{
    if (activation) {
        platform::QueueHostMessage(WM_ACTIVATE, *activation, 0);
    }
}

// The host's own keys (Print Screen, pause) stay here; the rest go to the game.
void TranslateKey(int usage, bool pressed, bool altHeld, bool repeated)
{
    // The host's own key: the game never sees it.
    if (usage == keys::PRINT_SCREEN_USAGE) {
        screenshotWanted = screenshotWanted || (pressed && !repeated);
        return;
    }
    const int virtualKey = keys::VirtualKeyForUsage(usage);
    if (virtualKey == 0) {
        return;
    }
    // The pause keys are the host's too: their presses, repeats and releases never reach the game.
    if (pausing::IsPauseKey(virtualKey)) {
        if (pressed && !repeated) {
            Tell(pausing::TogglePause(windowState));
        }
        return;
    }
    platform::QueueKeyMessage(virtualKey, pressed, altHeld);
}

// A hidden page has nothing to show, as a minimised window; coming back is a restore.
void TranslateShown(bool shown)
{
    Tell(pausing::NoteWindowChange(
        windowState, shown ? pausing::WindowChange::Restored : pausing::WindowChange::Minimised));
}

void TranslateEvent(const page::Event& event)
{
    switch (event.kind) {
        case page::EventKind::Key:
            TranslateKey(event.usage, event.pressed, event.altHeld, event.repeated);
            break;
        case page::EventKind::Shown:
            TranslateShown(event.pressed);
            break;
        case page::EventKind::Resized:
            PlaceCanvas();
            break;
        case page::EventKind::PointerMoved:
            if (!platform::CursorMessageWaiting()) {
                platform::QueueHostMessage(WM_SETCURSOR, 0, 0);
            }
            break;
    }
}

// The browser's pads with the standard mapping, as the shared mapping reads them.
std::vector<gamepads::PadState> Pads()
{
    std::vector<gamepads::PadState> pads(static_cast<std::size_t>(page::PadCount()));
    for (std::size_t pad = 0; pad < pads.size(); ++pad) {
        const int index = static_cast<int>(pad);
        for (int button = 0; button < gamepads::BUTTON_COUNT; ++button) {
            pads[pad].held[button] = page::PadButtonHeld(index, STANDARD_BUTTONS[button]);
        }
        pads[pad].stickX = static_cast<float>(page::PadStickX(index));
    }
    return pads;
}

// A button pressed or released on any pad since the last look is a key press, as on the desktop.
void TranslatePadButtons()
{
    const std::vector<gamepads::PadState> pads = Pads();
    for (int button = 0; button < gamepads::BUTTON_COUNT; ++button) {
        const bool held = std::any_of(pads.begin(), pads.end(), [&](const gamepads::PadState& pad) {
            return pad.held[button];
        });
        if (held != padButtonsHeld[button]) {
            padButtonsHeld[button] = held;
            const gamepads::KeyMessage key =
                gamepads::MessageFor(static_cast<gamepads::Button>(button), held);
            platform::QueueHostMessage(key.message, key.virtualKey, 0);
        }
    }
}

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
    screenshot::SaveAt({}, std::time(nullptr), picture, palette, OfferDownload);
}

// A new picture size: the canvas takes it, and the next frame is drawn whole.
void SizeCanvas(int width, int height)
{
    canvas.width = width;
    canvas.height = height;
    canvas.pixels.assign(static_cast<std::size_t>(width) * height, 0);
    platform::SizePictureView(canvas.view, width, height, width, height);
    page::SizeCanvas(width, height);
    PlaceCanvas();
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

void DrawFrame(const platform::Picture& picture, const PALETTEENTRY* palette)
{
    const auto swapped = CanvasPalette(palette);
    const std::vector<platform::ShownRect>& drawn = platform::DrawPicture(
        canvas.view, picture, swapped.data(), canvas.pixels.data(), canvas.width * BYTES_PER_PIXEL);
    for (const platform::ShownRect& rect : drawn) {
        page::ShowRect(canvas.pixels.data(), canvas.width, canvas.height, rect.x, rect.y,
                       rect.width, rect.height);
    }
}

// No frame comes while paused: the last picture stays, through the darkened palette, drawn once
// until the next frame.
void ShowPausedPicture()
{
    if (pausedPictureShown || !canvas.view.drawnValid) {
        return;
    }
    const std::vector<BYTE> last = canvas.view.drawn;
    // The view keeps the palette as the canvas takes it, red and blue traded: traded back first.
    const auto gamePalette = CanvasPalette(canvas.view.drawnPalette.data());
    DrawFrame({last.data(), canvas.width, canvas.height, canvas.width},
              pausing::DimPalette(gamePalette.data()).data());
    pausedPictureShown = true;
}

// The shared pacing rule gives the slot; the game's Sleep after the flip then wakes it on the
// slot's animation frame, where what it draws is shown in that same frame.
void WaitForFrameSlot()
{
    const auto now = static_cast<std::int64_t>(emscripten_get_now() * TICKS_PER_MILLISECOND);
    const std::int64_t deadline = pacing::NextDeadline(slots, now);
    if (deadline > now) {
        page::WaitForFrameBefore(static_cast<double>(deadline) / TICKS_PER_MILLISECOND);
    }
}
}  // namespace

namespace platform {
// The page always opens in the browser's window; full screen is the player's to ask for.
void StartInWindow() {}
}  // namespace platform

namespace host {
bool MadeFailure(FailurePoint, const IDirectDrawSurface7*, HRESULT*)
{
    return false;
}

std::span<const platform::LinkedResource> ModuleResources()
{
    return {platform::LINKED_RESOURCES, platform::LINKED_RESOURCE_COUNT};
}

bool OpenWindow(const char* title, int, int)
{
    pageOpen = page::Open(title);
    windowState = {};
    return pageOpen;
}

void ShowWindow()
{
    if (pageOpen) {
        page::Focus();
    }
}

void CloseWindow()
{
    if (pageOpen) {
        page::End();
        pageOpen = false;
    }
}

void PumpEvents()
{
    if (!pageOpen) {
        return;
    }
    page::Event event;
    while (page::NextEvent(event)) {
        TranslateEvent(event);
    }
    TranslatePadButtons();
    // A hidden or paused game has nothing to draw: waiting here gives the browser its turn.
    if (pausing::GameWaits(windowState)) {
        if (windowState.paused) {
            ShowPausedPicture();
        }
        emscripten_sleep(MINIMISED_WAIT_MILLISECONDS);
    }
}

bool IsKeyDown(int virtualKey)
{
    if (!pageOpen || pausing::IsPauseKey(virtualKey)) {
        return false;
    }
    for (int usage = 0; usage < USAGE_COUNT; ++usage) {
        if (keys::VirtualKeyForUsage(usage) == virtualKey && page::KeyHeld(usage)) {
            return true;
        }
    }
    const std::vector<gamepads::PadState> pads = Pads();
    return std::any_of(pads.begin(), pads.end(), [&](const gamepads::PadState& pad) {
        return gamepads::Holds(pad, virtualKey);
    });
}

void ShowPointer(bool visible)
{
    page::ShowPointer(visible);
}

std::uint32_t Milliseconds()
{
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(emscripten_get_now()));
}

// In the page the program runs in animation frames: a sleep ends at the first one due after it.
void SleepMilliseconds(std::uint32_t milliseconds)
{
    page::WaitForFrameAt(emscripten_get_now() + milliseconds);
}

std::int64_t CalendarSeconds()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

void WriteDebugText(const char* text)
{
    page::WriteDebugText(text);
}

void ShowMessageBox(const char* caption, const char* text)
{
    page::Alert(caption, text);
}

void PresentPicture(const BYTE* pixels, int width, int height, int pitch,
                    const PALETTEENTRY* palette)
{
    const platform::Picture picture = {pixels, width, height, pitch};
    if (pageOpen) {
        if (width != canvas.width || height != canvas.height) {
            SizeCanvas(width, height);
        }
        DrawFrame(picture, palette);
        pausedPictureShown = false;
    }
    if (screenshotWanted) {
        screenshotWanted = false;
        SaveScreenshot(picture, palette);
    }
    WaitForFrameSlot();
}
}  // namespace host
