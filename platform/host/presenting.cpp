// One frame put on the screen by a host's own steps.
#include "platform/host/presenting.h"

namespace presenting {
void ShowFrame(Frames& frames, const HostSteps& steps, const platform::Picture& picture,
               const PALETTEENTRY* palette)
{
    // A frame runs only when the game is not paused: the next pause keeps this picture.
    paused_picture::NoteFrame(frames.paused);
    steps.show(picture, palette);
    if (frames.screenshotWanted) {
        frames.screenshotWanted = false;
        steps.saveScreenshot(picture, palette);
    }
}
}  // namespace presenting
