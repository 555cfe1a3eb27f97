// The modern Windows build's process entry: the shared one, its answers shown as a program of the
// window subsystem can show them.
#include "platform/host/process_entry.h"
#include "platform/win32/win32_host.h"

namespace {
int ShowAnswer(const platform::Answer& answer)
{
    const bool refusal = answer.kind == platform::AnswerKind::Refusal;
    win32_host::ShowText(answer.console.c_str(), answer.lines.c_str(), refusal);
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    win32_host::RestrictLibrarySearch();
    return platform::EnterProcess(argc, argv, ShowAnswer);
}
