// The dimmed last picture a paused game shows.
#include "platform/host/paused_picture.h"

#include "platform/host/pausing.h"

namespace paused_picture {
void NoteFrame(Kept& kept)
{
    kept.kept = false;
}

void NoteLost(Kept& kept)
{
    kept.shown = false;
}

std::optional<platform::Picture> ToShow(Kept& kept, const platform::PictureView& view)
{
    if (!kept.kept) {
        // The view holds the last picture drawn; nothing was drawn before the first frame.
        if (view.drawn.empty()) {
            return std::nullopt;
        }
        kept.pixels = view.drawn;
        kept.width = view.pictureWidth;
        kept.height = view.pictureHeight;
        // Dimming treats red, green and blue alike, so the view's colour order stays as it is.
        kept.palette = pausing::DimPalette(view.drawnPalette.data());
        kept.kept = true;
        kept.shown = false;
    }
    if (kept.shown) {
        return std::nullopt;
    }
    kept.shown = true;
    return platform::Picture{kept.pixels.data(), kept.width, kept.height, kept.width};
}
}  // namespace paused_picture
