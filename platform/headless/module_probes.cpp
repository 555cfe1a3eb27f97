// The shared modules' state as the headless host reads and clears it; the modules open it to
// this file alone, through their internal headers.
#include "platform/headless/module_probes.h"

#include <unistd.h>

#include <algorithm>

#include "platform/files.h"
#include "platform/gdi_objects.h"
#include "platform/message_state.h"

namespace platform {
void ResetMessages()
{
    messageState = MessageState{};
}

void CloseFiles()
{
    for (HFILE file : openFiles) {
        close(file);
    }
    openFiles.clear();
}

const std::vector<Surface*>& LiveSurfaces()
{
    return liveSurfaces;
}

int LiveDirectDrawObjects()
{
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
}  // namespace platform
