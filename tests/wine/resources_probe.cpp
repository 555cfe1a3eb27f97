// Carries the modern program's resources and prints what Windows makes of them: the DPI awareness
// that its manifest asks for, and the version block's product name, version and copyright.
#include <windows.h>

#include <cstdio>
#include <vector>

namespace {

const char* Awareness()
{
    DPI_AWARENESS_CONTEXT context = GetThreadDpiAwarenessContext();
    if (AreDpiAwarenessContextsEqual(context, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2))
        return "per-monitor-v2";
    if (AreDpiAwarenessContextsEqual(context, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE))
        return "per-monitor";
    if (AreDpiAwarenessContextsEqual(context, DPI_AWARENESS_CONTEXT_SYSTEM_AWARE)) return "system";
    return "unaware";
}

void PrintVersionValue(const std::vector<char>& block, const char* name)
{
    char path[128];
    std::snprintf(path, sizeof path, "\\StringFileInfo\\040904B0\\%s", name);
    void* value = nullptr;
    UINT length = 0;
    if (VerQueryValueA(block.data(), path, &value, &length) == 0) value = nullptr;
    std::printf("%s %s\n", name, value == nullptr ? "(none)" : static_cast<const char*>(value));
}

}  // namespace

int main()
{
    std::printf("dpi %s\n", Awareness());
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::vector<char> block(GetFileVersionInfoSizeA(self, nullptr));
    if (block.empty() ||
        GetFileVersionInfoA(self, 0, static_cast<DWORD>(block.size()), block.data()) == 0) {
        std::printf("no version block\n");
        return 1;
    }
    for (const char* name : {"ProductName", "ProductVersion", "FileVersion", "LegalCopyright"})
        PrintVersionValue(block, name);
    return 0;
}
