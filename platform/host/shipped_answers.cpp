// The seam's answers that every shipped host gives alike: the headless host gives its own.
#include <ctime>

#include "platform/host/host.h"

namespace host {
// Only the headless host makes operations fail.
bool MadeFailure(FailurePoint, const IDirectDrawSurface7*, HRESULT*)
{
    return false;
}

std::int64_t CalendarSeconds()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}
}  // namespace host
