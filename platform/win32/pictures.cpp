// The Win32 host's Print Screen file: the user's Pictures folder, and the picture as an 8-bit
// indexed PNG made by the system's Windows Imaging Component, written to a file made new for it.
#include <objbase.h>
#include <shlobj.h>
#include <wincodec.h>

#include <cstring>

#include "platform/win32/system_window.h"
#include "platform/win32/win32_host.h"

namespace {
constexpr int PALETTE_ENTRIES = 256;
constexpr int PALETTE_ENTRY_BYTES = 4;
constexpr DWORD REASON_CHARACTERS = 256;

std::wstring Wide(const std::string& text)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(length > 0 ? length - 1 : 0, L'\0');
    if (length > 1) {
        MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), length);
    }
    return wide;
}

std::string Narrow(const wchar_t* text)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(length > 0 ? length - 1 : 0, '\0');
    if (length > 1) {
        WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), length, nullptr, nullptr);
    }
    return narrow;
}

// The system's words for an error code, without the line break they end with.
std::string Reason(DWORD code)
{
    char text[REASON_CHARACTERS] = "";
    if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                       text, sizeof text, nullptr) == 0) {
        return "error " + std::to_string(code);
    }
    text[std::strcspn(text, "\r\n")] = '\0';
    return text;
}

// Releases a COM object when its holder goes.
template <typename Object>
struct Held {
    Object* object = nullptr;
    ~Held()
    {
        if (object != nullptr) {
            object->Release();
        }
    }
    Object** operator&() { return &object; }
    Object* operator->() const { return object; }
};

// The PNG in memory: the file is written only once the whole of it exists.
HRESULT Encode(IStream* stream, const std::uint8_t* pixels, int width, int height, int pitch,
               const std::uint8_t* palette)
{
    Held<IWICImagingFactory> factory;
    HRESULT result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_PPV_ARGS(&factory));
    Held<IWICBitmapEncoder> encoder;
    Held<IWICBitmapFrameEncode> frame;
    Held<IPropertyBag2> options;
    Held<IWICPalette> colours;
    WICColor table[PALETTE_ENTRIES];
    for (int entry = 0; entry < PALETTE_ENTRIES; ++entry) {
        const std::uint8_t* colour = palette + entry * PALETTE_ENTRY_BYTES;
        table[entry] = 0xFF000000u | (WICColor{colour[0]} << 16) | (WICColor{colour[1]} << 8) |
                       WICColor{colour[2]};
    }
    WICPixelFormatGUID format = GUID_WICPixelFormat8bppIndexed;
    if (SUCCEEDED(result))
        result = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
    if (SUCCEEDED(result)) result = encoder->Initialize(stream, WICBitmapEncoderNoCache);
    if (SUCCEEDED(result)) result = encoder->CreateNewFrame(&frame, &options);
    if (SUCCEEDED(result)) result = frame->Initialize(options.object);
    if (SUCCEEDED(result)) result = frame->SetSize(width, height);
    if (SUCCEEDED(result)) result = frame->SetPixelFormat(&format);
    if (SUCCEEDED(result) && format != GUID_WICPixelFormat8bppIndexed) result = E_NOTIMPL;
    if (SUCCEEDED(result)) result = factory->CreatePalette(&colours);
    if (SUCCEEDED(result)) result = colours->InitializeCustom(table, PALETTE_ENTRIES);
    if (SUCCEEDED(result)) result = frame->SetPalette(colours.object);
    if (SUCCEEDED(result)) {
        result = frame->WritePixels(height, pitch, pitch * height, const_cast<BYTE*>(pixels));
    }
    if (SUCCEEDED(result)) result = frame->Commit();
    if (SUCCEEDED(result)) result = encoder->Commit();
    return result;
}

// The stream's bytes into the file: ERROR_SUCCESS, or why not.
DWORD WriteAll(HANDLE file, IStream* stream)
{
    HGLOBAL memory = nullptr;
    if (FAILED(GetHGlobalFromStream(stream, &memory))) {
        return ERROR_OUTOFMEMORY;
    }
    STATSTG facts = {};
    stream->Stat(&facts, STATFLAG_NONAME);
    const void* bytes = GlobalLock(memory);
    DWORD written = 0;
    const DWORD size = static_cast<DWORD>(facts.cbSize.QuadPart);
    const bool whole = WriteFile(file, bytes, size, &written, nullptr) && written == size;
    const DWORD error = whole ? ERROR_SUCCESS : GetLastError();
    GlobalUnlock(memory);
    return error;
}

// The PNG made in memory, then written to the file: ERROR_SUCCESS, or the system's code for what
// failed.
DWORD WriteEncoded(HANDLE file, const std::uint8_t* pixels, int width, int height, int pitch,
                   const std::uint8_t* palette)
{
    Held<IStream> stream;
    HRESULT result = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    if (SUCCEEDED(result)) {
        result = Encode(stream.object, pixels, width, height, pitch, palette);
    }
    if (FAILED(result)) {
        return static_cast<DWORD>(result);
    }
    return WriteAll(file, stream.object);
}
}  // namespace

namespace win32_host {
// SHELL32 is looked up, not imported: Wine's imports SHCORE, which the loader would otherwise
// look for beside the program before the search is restricted.
std::string PicturesFolder()
{
    using FolderCall = HRESULT(WINAPI*)(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR*);
    auto knownFolder = As<FolderCall>(SystemFunction(L"shell32.dll", "SHGetKnownFolderPath"));
    wchar_t* folder = nullptr;
    std::string found;
    if (knownFolder != nullptr &&
        SUCCEEDED(knownFolder(FOLDERID_Pictures, KF_FLAG_CREATE, nullptr, &folder))) {
        found = Narrow(folder);
    }
    CoTaskMemFree(folder);
    return found;
}

WriteOutcome WritePng(const std::string& path, const std::uint8_t* pixels, int width, int height,
                      int pitch, const std::uint8_t* palette, std::string& reason)
{
    const std::wstring widePath = Wide(path);
    // CREATE_NEW: a name that appeared meanwhile is left alone and the next one tried.
    HANDLE file = CreateFileW(widePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
            return WriteOutcome::NameTaken;
        }
        reason = Reason(error);
        return WriteOutcome::Failed;
    }
    // The imaging component is COM; the game's thread may already have it for its own.
    const HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    DWORD error = WriteEncoded(file, pixels, width, height, pitch, palette);
    if (SUCCEEDED(started)) {
        CoUninitialize();
    }
    if (!CloseHandle(file) && error == ERROR_SUCCESS) {
        error = GetLastError();
    }
    const bool saved = error == ERROR_SUCCESS;
    if (!saved) {
        DeleteFileW(widePath.c_str());
        reason = Reason(error);
        return WriteOutcome::Failed;
    }
    return WriteOutcome::Saved;
}
}  // namespace win32_host
