// What the browser host's files ask of each other; nothing outside platform/web/ includes it.
#pragma once

namespace web_host {
// system.cpp

// The events and the picture: whether the page is the game's window now.
bool PageOpen();

// events.cpp

// The window, when it opens: no window state is left of an earlier page.
void StartEvents();

// pads.cpp

// The events, on every look at them: a button pressed or released in its pad's slot since the
// last look is a key message (gamepads::QueueButtonChanges).
void TranslatePadButtons();
// The events' IsKeyDown: whether any pad held the key at the last look.
bool PadsHold(int virtualKey);

// canvas.cpp

// The events, on a resize or a change of pixel ratio, and the picture on a new picture size: the
// canvas placed again in the browser window.
void PlaceCanvas();
// The events, on Print Screen: the next frame shown is saved.
void WantScreenshot();
// The events, on every look at them while paused: the last picture shown, dimmed, drawn once
// until the next frame.
void ShowPausedPicture();
}  // namespace web_host
