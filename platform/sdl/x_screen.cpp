// What SDL 2 does not follow on X: the screen's size after it changes (SDL keeps the size it read
// at start), watched on the root window, and the size of a full-screen window given by the host.
#include <SDL_syswm.h>

#include "platform/sdl/sdl_host.h"

namespace {
// The X connection and windows, when the window came by X; null otherwise.
Display* display = nullptr;
Window root = 0;
Window window = 0;
}  // namespace

namespace sdl_host {
void WatchScreen(SDL_Window* sdlWindow)
{
    display = nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(sdlWindow, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    display = info.info.x11.display;
    window = info.info.x11.window;
    root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, root, &attributes) == 0) {
        display = nullptr;
        return;
    }
    // SDL's own selection on the root is kept: the mask is this client's alone.
    XSelectInput(display, root, attributes.your_event_mask | StructureNotifyMask);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

std::optional<ScreenSize> ScreenResized(const SDL_Event& event)
{
    if (display == nullptr || event.type != SDL_SYSWMEVENT ||
        event.syswm.msg->subsystem != SDL_SYSWM_X11) {
        return std::nullopt;
    }
    const XEvent& x = event.syswm.msg->msg.x11.event;
    // The root window is never moved: its configure events are its changes of size.
    if (x.type != ConfigureNotify || x.xconfigure.window != root) {
        return std::nullopt;
    }
    return ScreenSize{x.xconfigure.width, x.xconfigure.height};
}

void CoverOnX(const ScreenSize& size)
{
    if (display != nullptr) {
        XMoveResizeWindow(display, window, 0, 0, static_cast<unsigned>(size.width),
                          static_cast<unsigned>(size.height));
    }
}
}  // namespace sdl_host
