// The Win32 host's bitmaps: the executable's own RT_BITMAP resources, which are packed bitmaps as
// the stand-in reads them.
#include "platform/win32/system_window.h"
#include "platform/win32/win32_host.h"

namespace {
BOOL CALLBACK AddBitmap(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR found)
{
    if (IS_INTRESOURCE(name)) {
        return TRUE;
    }
    HRSRC resource = FindResourceA(module, name, type);
    HGLOBAL data = resource == nullptr ? nullptr : LoadResource(module, resource);
    const void* bits = data == nullptr ? nullptr : LockResource(data);
    if (bits != nullptr) {
        reinterpret_cast<std::vector<win32_host::BitmapResource>*>(found)->push_back(
            {name, static_cast<const std::uint8_t*>(bits), SizeofResource(module, resource)});
    }
    return TRUE;
}
}  // namespace

namespace win32_host {
std::vector<BitmapResource> BitmapResources()
{
    std::vector<BitmapResource> found;
    // Fails only when the program has no bitmaps, which then come from files.
    EnumResourceNamesA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(2), AddBitmap,
                       reinterpret_cast<LONG_PTR>(&found));
    return found;
}
}  // namespace win32_host
