// What the headless host reads and clears of the shared platform code's state between tests.
#pragma once

#include <vector>

#include "platform/surface.h"

namespace platform {
// The message queue, the window and the quit state, as at program start.
void ResetMessages();
// Every file _lopen opened and nobody closed.
void CloseFiles();
// Every surface made and not released, back buffers among them.
const std::vector<Surface*>& LiveSurfaces();
// The DirectDraw objects, each flip chain, each off-screen surface and each palette not released.
int LiveDirectDrawObjects();
// Bitmaps and fonts not deleted, memory contexts not deleted, surface contexts not released.
int LiveGdiObjects();
}  // namespace platform
