// The browser host's events: the page's keys, its being shown or hidden, the pointer and
// resizes, turned into the messages and key states the game reads, and the pause key.
#include <emscripten.h>

#include <array>
#include <cstdint>
#include <optional>

#include "platform/host/host.h"
#include "platform/host/keys.h"
#include "platform/host/pausing.h"
#include "platform/host/pointer.h"
#include "platform/standin/messages.h"
#include "platform/web/page.h"
#include "platform/web/web_host.h"

namespace {
constexpr int USAGE_COUNT = 256;
constexpr unsigned MINIMISED_WAIT_MILLISECONDS = 5;

pausing::State windowState;
// The keys held, by usage, as the key events the host took say.
std::array<std::uint8_t, USAGE_COUNT> held = {};

void Tell(std::optional<WPARAM> activation)
{
    if (activation) {
        platform::QueueHostMessage(WM_ACTIVATE, *activation, 0);
    }
}

// The host's own keys (Print Screen, pause) stay here; the rest go to the game.
void TranslateKey(const page::Event& event)
{
    const int usage = keys::UsageForBrowserKey(event.code, event.key);
    const bool pressed = event.pressed;
    const bool repeated = event.repeated;
    held[usage] = pressed ? 1 : 0;
    // The host's own key: the game never sees it.
    if (usage == keys::PRINT_SCREEN_USAGE) {
        if (pressed && !repeated) {
            web_host::WantScreenshot();
        }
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
    platform::QueueKeyMessage(virtualKey, pressed, event.altHeld);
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
            TranslateKey(event);
            break;
        case page::EventKind::Shown:
            TranslateShown(event.pressed);
            break;
        case page::EventKind::Resized:
            web_host::PlaceCanvas();
            break;
        case page::EventKind::PointerMoved:
            pointer::NoteMoved();
            break;
    }
}
}  // namespace

namespace web_host {
void StartEvents()
{
    windowState = {};
    held = {};
}
}  // namespace web_host

namespace host {
void PumpEvents()
{
    if (!web_host::PageOpen()) {
        return;
    }
    page::Event event;
    while (page::NextEvent(event)) {
        TranslateEvent(event);
    }
    web_host::TranslatePadButtons();
    // A hidden or paused game has nothing to draw: waiting here gives the browser its turn.
    if (pausing::GameWaits(windowState)) {
        if (windowState.paused) {
            web_host::ShowPausedPicture();
        }
        emscripten_sleep(MINIMISED_WAIT_MILLISECONDS);
    }
}

bool IsKeyDown(int virtualKey)
{
    if (!web_host::PageOpen() || pausing::IsPauseKey(virtualKey)) {
        return false;
    }
    return keys::AnyUsageHeld(virtualKey, held) || web_host::PadsHold(virtualKey);
}

void ShowPointer(bool visible)
{
    page::ShowPointer(visible);
}
}  // namespace host
