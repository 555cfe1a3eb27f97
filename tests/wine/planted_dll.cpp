// A Windows helper of the Wine tests: a DLL that, once loaded, leaves an empty file named
// "loaded-" and its own file name in the working directory. Put beside a program under a system
// library's name, it shows whether the program took it instead of the system's.
#include <windows.h>

#include <cstring>
#include <string>

// So that it can stand in for DirectDraw, whose one import the classic build needs: it fails.
extern "C" __declspec(dllexport) HRESULT WINAPI DirectDrawCreateEx(GUID*, void**, REFIID, IUnknown*)
{
    return E_FAIL;
}

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID)
{
    if (reason != DLL_PROCESS_ATTACH) {
        return TRUE;
    }
    char path[MAX_PATH] = "";
    GetModuleFileNameA(self, path, MAX_PATH);
    const char* slash = std::strrchr(path, '\\');
    std::string marker = std::string("loaded-") + (slash != nullptr ? slash + 1 : path);
    CharLowerA(marker.data());
    HANDLE file = CreateFileA(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    }
    return TRUE;
}
