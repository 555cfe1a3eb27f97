// The Win32 host's system libraries loaded at run time, from System32 alone, and the functions
// newer than Windows 7 looked up in them.
#include <string>

#include "platform/win32/system_window.h"
#include "platform/win32/win32_host.h"

namespace win32_host {
void RestrictLibrarySearch()
{
    using DirectoriesCall = BOOL(WINAPI*)(DWORD);
    auto setDirectories = As<DirectoriesCall>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories"));
    if (setDirectories == nullptr || !setDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        // Windows 7 without its 2011 loader update: at least not the working directory.
        SetDllDirectoryW(L"");
    }
}

HMODULE LoadSystemLibrary(const wchar_t* name)
{
    HMODULE library = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Windows 7 without its 2011 loader update does not know the flag: the whole path then.
    if (library != nullptr || GetLastError() != ERROR_INVALID_PARAMETER) {
        return library;
    }
    wchar_t folder[MAX_PATH] = L"";
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return nullptr;
    }
    return LoadLibraryW((std::wstring(folder) + L"\\" + name).c_str());
}

FARPROC SystemFunction(const wchar_t* library, const char* name)
{
    HMODULE module = GetModuleHandleW(library);
    if (module == nullptr) {
        module = LoadSystemLibrary(library);
    }
    return module == nullptr ? nullptr : GetProcAddress(module, name);
}
}  // namespace win32_host
