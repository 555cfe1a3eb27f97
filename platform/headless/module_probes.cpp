// The shared modules' state as the headless host clears and counts it, reached through the
// modules' internal headers.
#include "platform/headless/module_probes.h"

#include <unistd.h>

#include <algorithm>

#include "platform/standin/files.h"
#include "platform/standin/gdi_objects.h"
#include "platform/standin/user_state.h"
#include "platform/standin/surface.h"
#include "platform/headless/test_controls.h"

namespace platform {
// Puts shared platform state back for a new test and counts live objects, so that tests can notice
// leaks. Both work on the modules' own variables and lists.
void ResetMessages()
{
    messageState = MessageState{};
}

void CloseFiles()
{
    // The descriptors are closed before the list is emptied, since the list is what tells which
    // ones are open.
    for (HFILE file : openFiles) {
        close(file);
    }
    openFiles.clear();
}
}  // namespace platform

namespace testing_controls {
using platform::liveContexts;
using platform::liveDirectDraws;
using platform::liveGdiObjects;
using platform::livePalettes;
using platform::liveSurfaces;
using platform::Surface;

int LiveDirectDrawObjects()
{
    // Surfaces with a flipPrimary are left out: one DirectDraw object, one palette and three
    // surfaces, one of them with a flipPrimary, give 1 + 2 + 1 = 4.
    auto chainsAndOffscreen =
        std::count_if(liveSurfaces.begin(), liveSurfaces.end(),
                      [](const Surface* surface) { return surface->flipPrimary == nullptr; });
    return liveDirectDraws + static_cast<int>(chainsAndOffscreen) +
           static_cast<int>(livePalettes.size());
}

int LiveGdiObjects()
{
    return liveGdiObjects + static_cast<int>(liveContexts.size());
}
}  // namespace testing_controls
