// One frame put on the screen, the same sequence on the SDL, browser and Win32 hosts: the frame
// noted for the pause, shown by the host, and a wanted Print Screen saved from it. Each host's
// PresentPicture calls it with its own steps, then waits for the frame's slot itself.
#pragma once

#include "platform/host/paused_picture.h"
#include "platform/host/picture.h"
#include "platform/win32.h"

namespace presenting {
// What the host does at each step, with the frame's picture and palette.
struct HostSteps {
    // Draws the picture with the host's notice line over it and puts it on the screen.
    void (*show)(const platform::Picture& picture, const PALETTEENTRY* palette);
    // Print Screen: saves the picture and shows what that came to.
    void (*saveScreenshot)(const platform::Picture& picture, const PALETTEENTRY* palette);
};

// What a host keeps from one frame to the next.
struct Frames {
    // The dimmed picture that stands while paused.
    paused_picture::Kept paused;
    // Print Screen is served by the next frame, which has its picture and palette at hand.
    bool screenshotWanted = false;
};

// Each host's PresentPicture, before its wait for the slot: shown first, then the wait, so that
// the flip returns on its slot however long the screen took to take the picture. The wait is not
// a step: the page's waits work only as direct calls (Asyncify follows no function pointer).
void ShowFrame(Frames& frames, const HostSteps& steps, const platform::Picture& picture,
               const PALETTEENTRY* palette);
}  // namespace presenting
