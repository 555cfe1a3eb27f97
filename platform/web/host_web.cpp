// The browser host: the page's canvas and its events, keys and gamepads, the clock, the alert
// box and the picture on the canvas, paced against the browser's animation frames.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <vector>

#include "platform/host.h"
#include "platform/messages.h"
#include "platform/picture.h"
#include "platform/start_options.h"
#include "platform/web/page.h"

namespace {
constexpr int USAGE_COUNT = 256;
constexpr unsigned MINIMISED_WAIT_MILLISECONDS = 5;
constexpr double FRAMES_PER_SECOND = 60;
constexpr double FRAME_MILLISECONDS = 1000 / FRAMES_PER_SECOND;
constexpr int BYTES_PER_PIXEL = 4;

// USB HID usages of the keys the game knows.
constexpr int USAGE_A = 4;
constexpr int USAGE_Z = 29;
constexpr int USAGE_1 = 30;
constexpr int USAGE_9 = 38;
constexpr int USAGE_0 = 39;
constexpr int USAGE_RETURN = 40;
constexpr int USAGE_ESCAPE = 41;
constexpr int USAGE_BACKSPACE = 42;
constexpr int USAGE_TAB = 43;
constexpr int USAGE_SPACE = 44;
constexpr int USAGE_F1 = 58;
constexpr int USAGE_F12 = 69;
constexpr int USAGE_PRINT_SCREEN = 70;
constexpr int USAGE_RIGHT = 79;
constexpr int USAGE_LEFT = 80;
constexpr int USAGE_DOWN = 81;
constexpr int USAGE_UP = 82;
constexpr int USAGE_KEYPAD_ENTER = 88;
constexpr int USAGE_LEFT_CONTROL = 224;
constexpr int USAGE_LEFT_SHIFT = 225;
constexpr int USAGE_LEFT_ALT = 226;
constexpr int USAGE_RIGHT_CONTROL = 228;
constexpr int USAGE_RIGHT_SHIFT = 229;
constexpr int USAGE_RIGHT_ALT = 230;

// Standard-mapping gamepad buttons and what they press, as on the desktop.
struct PadKey {
    int button;
    int virtualKey;
};
constexpr PadKey PAD_KEYS[] = {
    {14, VK_LEFT}, {15, VK_RIGHT}, {0, VK_SPACE}, {9, VK_SPACE}, {8, VK_ESCAPE},
};
constexpr int PAD_BUTTON_COUNT = 17;
// About a quarter of the stick's travel, so a resting stick that drifts moves nothing.
constexpr double STICK_DEAD_ZONE = 0.25;

bool pageOpen = false;
bool minimised = false;
// Print Screen is served by the next flip, which has the frame's picture and palette at hand.
bool screenshotWanted = false;
std::array<bool, PAD_BUTTON_COUNT> padButtonsHeld = {};

// The picture as the canvas holds it: RGBA bytes, one canvas pixel per picture pixel.
struct Canvas {
    int width = 0;
    int height = 0;
    platform::PictureView view;
    std::vector<std::uint32_t> pixels;
};
Canvas canvas;

// The frame slots: start of the current run of slots and how many have passed since.
double paceStart = 0;
std::int64_t slotsSincePaceStart = 0;
bool pacing = false;

int VirtualKeyFor(int usage)
{
    if (usage >= USAGE_A && usage <= USAGE_Z) {
        return 'A' + (usage - USAGE_A);
    }
    if (usage >= USAGE_1 && usage <= USAGE_9) {
        return '1' + (usage - USAGE_1);
    }
    if (usage >= USAGE_F1 && usage <= USAGE_F12) {
        return VK_F1 + (usage - USAGE_F1);
    }
    switch (usage) {
        case USAGE_0:
            return '0';
        case USAGE_ESCAPE:
            return VK_ESCAPE;
        case USAGE_SPACE:
            return VK_SPACE;
        case USAGE_RETURN:
        case USAGE_KEYPAD_ENTER:
            return VK_RETURN;
        case USAGE_TAB:
            return VK_TAB;
        case USAGE_BACKSPACE:
            return VK_BACK;
        case USAGE_LEFT_SHIFT:
        case USAGE_RIGHT_SHIFT:
            return VK_SHIFT;
        case USAGE_LEFT_CONTROL:
        case USAGE_RIGHT_CONTROL:
            return VK_CONTROL;
        case USAGE_LEFT_ALT:
        case USAGE_RIGHT_ALT:
            return VK_MENU;
        case USAGE_LEFT:
            return VK_LEFT;
        case USAGE_UP:
            return VK_UP;
        case USAGE_RIGHT:
            return VK_RIGHT;
        case USAGE_DOWN:
            return VK_DOWN;
        default:
            return 0;
    }
}

// The largest rectangle of the picture's shape that fits the browser window, centred: whole
// pixels as far as they go, shrunk smoothly below the picture's own size.
void PlaceCanvas()
{
    if (canvas.width == 0 || canvas.height == 0) {
        return;
    }
    const int viewWidth = page::ViewWidth();
    const int viewHeight = page::ViewHeight();
    const int wholeScale = std::min(viewWidth / canvas.width, viewHeight / canvas.height);
    int width = canvas.width * wholeScale;
    int height = canvas.height * wholeScale;
    if (wholeScale < 1) {
        width = std::max(1, std::min(viewWidth, viewHeight * canvas.width / canvas.height));
        height = std::max(1, width * canvas.height / canvas.width);
    }
    page::PlaceCanvas((viewWidth - width) / 2, (viewHeight - height) / 2, width, height,
                      wholeScale >= 1);
}

// Keys pressed with Alt are system keys, so the default handling sees Alt+F4.
void TranslateKey(int usage, bool pressed, bool altHeld, bool repeated)
{
    // The host's own key: the game never sees it.
    if (usage == USAGE_PRINT_SCREEN) {
        screenshotWanted = screenshotWanted || (pressed && !repeated);
        return;
    }
    const int virtualKey = VirtualKeyFor(usage);
    if (virtualKey == 0) {
        return;
    }
    const UINT message =
        pressed ? (altHeld ? WM_SYSKEYDOWN : WM_KEYDOWN) : (altHeld ? WM_SYSKEYUP : WM_KEYUP);
    platform::QueueHostMessage(message, static_cast<WPARAM>(virtualKey),
                               altHeld ? KF_ALTDOWN_LPARAM : 0);
}

// A hidden page has nothing to show, as a minimised window; coming back is an activation.
void TranslateShown(bool shown)
{
    minimised = !shown;
    platform::QueueHostMessage(WM_ACTIVATE,
                               shown ? WA_ACTIVE : WA_INACTIVE | platform::MINIMISED_FLAG, 0);
    if (shown) {
        platform::ForgetDrawnPicture(canvas.view);
    }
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

bool StickHolds(int virtualKey)
{
    const double x = page::PadStickX();
    return (virtualKey == VK_LEFT && x < -STICK_DEAD_ZONE) ||
           (virtualKey == VK_RIGHT && x > STICK_DEAD_ZONE);
}

bool PadHolds(int virtualKey)
{
    for (const PadKey& mapping : PAD_KEYS) {
        if (mapping.virtualKey == virtualKey && page::PadButtonHeld(mapping.button)) {
            return true;
        }
    }
    return StickHolds(virtualKey);
}

// A button pressed or released since the last look is a key press, as on the desktop.
void TranslatePadButtons()
{
    for (const PadKey& mapping : PAD_KEYS) {
        const bool held = page::PadButtonHeld(mapping.button);
        if (held != padButtonsHeld[mapping.button]) {
            padButtonsHeld[mapping.button] = held;
            platform::QueueHostMessage(held ? WM_KEYDOWN : WM_KEYUP,
                                       static_cast<WPARAM>(mapping.virtualKey), 0);
        }
    }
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

// An absolute deadline per slot, counted from the start of the run so no rounding adds up. More
// than a frame late, a new run starts now. The game's Sleep after the flip then wakes it on the
// slot's animation frame, where what it draws is shown in that same frame.
void WaitForFrameSlot()
{
    ++slotsSincePaceStart;
    const double now = emscripten_get_now();
    const double deadline = paceStart + slotsSincePaceStart * FRAME_MILLISECONDS;
    if (!pacing || now - deadline > FRAME_MILLISECONDS) {
        paceStart = now;
        slotsSincePaceStart = 0;
        pacing = true;
        return;
    }
    page::WaitForFrameBefore(deadline);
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
    minimised = false;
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
    // A hidden game has nothing to draw: waiting here gives the browser its turn.
    if (minimised) {
        emscripten_sleep(MINIMISED_WAIT_MILLISECONDS);
    }
}

bool IsKeyDown(int virtualKey)
{
    if (!pageOpen) {
        return false;
    }
    for (int usage = 0; usage < USAGE_COUNT; ++usage) {
        if (VirtualKeyFor(usage) == virtualKey && page::KeyHeld(usage)) {
            return true;
        }
    }
    return PadHolds(virtualKey);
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
    }
    if (screenshotWanted) {
        screenshotWanted = false;
        page::SavePicture(pixels, width, height, pitch, palette);
    }
    WaitForFrameSlot();
}
}  // namespace host
