// One WM_SETCURSOR per burst of pointer moves.
#include "platform/host/pointer.h"

#include "platform/standin/messages.h"

namespace pointer {
void NoteMoved()
{
    if (!platform::CursorMessageWaiting()) {
        platform::QueueHostMessage(WM_SETCURSOR, 0, 0);
    }
}
}  // namespace pointer
