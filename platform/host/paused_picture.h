// The picture a paused game shows: the last frame drawn, dimmed, kept by the host that shows it,
// as no frame comes while paused. The SDL, browser and Win32 hosts call it.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/picture.h"
#include "platform/win32.h"

namespace paused_picture {
// A copy of the view's last picture, made when the pause begins: the game's own buffer may go
// before the window does, and drawing the dimmed picture replaces the view's copy.
struct Kept {
    std::vector<BYTE> pixels;
    int width = 0;
    int height = 0;
    // The view's palette dimmed, in the view's own colour order.
    std::array<PALETTEENTRY, platform::PALETTE_ENTRIES> palette = {};
    bool kept = false;
    bool shown = false;
};

// presenting::ShowFrame, for each host: a frame ran, so the next pause keeps the picture it
// leaves.
void NoteFrame(Kept& kept);

// Each host, when the screen lost what it showed: the dimmed picture is drawn again.
void NoteLost(Kept& kept);

// Each host, on every look at its events while paused: the dimmed picture to draw through
// kept.palette now, or nothing when it is on the screen already or no frame was drawn yet.
// The picture's pixels live in `kept`.
std::optional<platform::Picture> ToShow(Kept& kept, const platform::PictureView& view);
}  // namespace paused_picture
