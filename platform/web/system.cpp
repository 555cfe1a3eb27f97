// The browser host's answers that need no picture: the page as the game's window, linked
// resources, clocks, sleeping, the console and the alert box.
#include <emscripten.h>

#include <cstdint>
#include <string>

#include "platform/host/host.h"
#include "platform/host/start_options.h"
#include "platform/web/page.h"
#include "platform/web/web_host.h"

namespace {
bool pageOpen = false;
}  // namespace

namespace web_host {
bool PageOpen()
{
    return pageOpen;
}
}  // namespace web_host

namespace platform {
// No Alt+Enter: full screen is the browser's to give.
const HostAbilities HOST_ABILITIES = {false, true, "download the picture as a PNG", true};

// The page always opens in the browser's window; full screen is the player's to ask for.
void StartInWindow() {}
}  // namespace platform

namespace host {
std::span<const platform::LinkedResource> ModuleResources()
{
    return {platform::LINKED_RESOURCES, platform::LINKED_RESOURCE_COUNT};
}

bool OpenWindow(const char* title, int, int)
{
    const std::string keys =
        platform::KeysText(platform::HOST_ABILITIES, platform::HelpLayout::Lines);
    pageOpen = page::Open(title, keys.c_str());
    web_host::StartEvents();
    return pageOpen;
}

void ShowWindow()
{
    if (pageOpen) {
        page::Focus();
    }
}

void DestroyWindow()
{
    if (pageOpen) {
        page::End();
        pageOpen = false;
    }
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

void WriteDebugText(const char* text)
{
    page::WriteDebugText(text);
}

void ShowMessageBox(const char* caption, const char* text)
{
    page::Alert(caption, text);
}
}  // namespace host
