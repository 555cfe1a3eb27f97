// Made failures: which operation fails, with what code, after how many more calls.
#include "platform/faults.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/reset.h"
#include "platform/test_controls.h"

namespace {
// Failures armed through FailOperation sit in one map keyed by operation name; OperationFails
// counts an entry down, then reports its code on every call until the map is cleared or the name
// is armed again.
struct Failure {
    HRESULT code;
    int callsBefore;
};

std::map<std::string, Failure, std::less<>> failures;
}  // namespace

namespace platform {
bool OperationFails(const char* operation, HRESULT* code)
{
    if (operation == nullptr) {
        return false;
    }
    auto found = failures.find(std::string_view(operation));
    if (found == failures.end()) {
        return false;
    }
    Failure& failure = found->second;
    // With callsBefore 2, two calls pass and the third fails; the entry then stays at 0, so later
    // calls fail too.
    if (failure.callsBefore > 0) {
        --failure.callsBefore;
        return false;
    }
    if (code != nullptr) {
        *code = failure.code;
    }
    return true;
}

void ResetFaults()
{
    failures.clear();
}
}  // namespace platform

namespace testing_controls {
void FailOperation(const char* operation, HRESULT code, int callsBefore)
{
    // Arming a name again replaces both its code and whatever was left of its count.
    failures.insert_or_assign(std::string(operation), Failure{code, callsBefore});
}

void ClearFailures()
{
    platform::ResetFaults();
}
}  // namespace testing_controls
