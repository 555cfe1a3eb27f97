// Fuzzes the palette loader on a bitmap file and on a bitmap resource made of the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "display/bitmaps.h"
#include "platform/ddraw.h"
#include "platform/headless/test_controls.h"
#include "tests/fuzz/fuzz_input_file.h"

namespace {
constexpr std::size_t FILE_HEADER_SIZE = 14;
constexpr std::size_t FILE_TABLE_AT = 54;
constexpr std::size_t RESOURCE_HEADER_SIZE = 40;
constexpr std::size_t ENTRY_SIZE = 4;
constexpr int ENTRIES = 256;
constexpr const char* RESOURCE_NAME = "FUZZED";

fuzz_input::InputFile input;
IDirectDraw7* directDraw = nullptr;
PALETTEENTRY ramp[ENTRIES];

bool SameEntry(const PALETTEENTRY& a, const PALETTEENTRY& b)
{
    return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue &&
           a.peFlags == b.peFlags;
}

// Entries from `first` on keep the ramp.
bool RampFrom(const IDirectDrawPalette& palette, int first)
{
    for (int i = first; i < ENTRIES; ++i) {
        if (!SameEntry(testing_controls::PaletteEntries(&palette)[i], ramp[i])) {
            return false;
        }
    }
    return true;
}

IDirectDrawPalette* Load(const char* name)
{
    IDirectDrawPalette* palette = DDLoadPalette(directDraw, name);
    fuzz_input::Require(palette != nullptr, "a palette is always made");
    return palette;
}

// No file and no resource gives the ramp the other checks compare with.
void TakeRamp()
{
    testing_controls::SetResources({});
    IDirectDrawPalette* palette = Load(nullptr);
    const PALETTEENTRY* entries = testing_controls::PaletteEntries(palette);
    std::copy(entries, entries + std::size(ramp), ramp);
    palette->Release();
}

// Whatever the headers say, no entry is taken from past the file's end.
void LoadFromFile(const std::uint8_t* data, std::size_t size)
{
    testing_controls::SetResources({});
    IDirectDrawPalette* palette = Load(input.Hold(data, size));
    std::size_t held = size > FILE_TABLE_AT ? (size - FILE_TABLE_AT) / ENTRY_SIZE : 0;
    fuzz_input::Require(held >= ENTRIES || RampFrom(*palette, static_cast<int>(held)),
                        "entries past the file's end keep the ramp");
    palette->Release();
}

// The same bytes without the file header, as the module's resource.
void LoadFromResource(const std::uint8_t* data, std::size_t size)
{
    std::vector<BYTE> packed;
    if (size > FILE_HEADER_SIZE) {
        packed.assign(data + FILE_HEADER_SIZE, data + size);
    }
    std::size_t packedSize = packed.size();
    testing_controls::SetResources({{RESOURCE_NAME, std::move(packed)}});
    IDirectDrawPalette* palette = Load(RESOURCE_NAME);
    fuzz_input::Require(packedSize >= RESOURCE_HEADER_SIZE || RampFrom(*palette, 0),
                        "a resource shorter than its header leaves the ramp");
    palette->Release();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    testing_controls::ResetPlatform();
    if (DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&directDraw), IID_IDirectDraw7,
                           nullptr) != S_OK) {
        std::abort();
    }
    TakeRamp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    LoadFromFile(data, size);
    LoadFromResource(data, size);
    // The DirectDraw object is the only one kept from call to call.
    fuzz_input::Require(testing_controls::LiveDirectDrawObjects() == 1, "no palette is left");
    // Nothing of this input is kept (the resource, the debugger lines of an empty one), or
    // libFuzzer would take every run for a leak and look for it.
    testing_controls::ResetPlatform();
    return 0;
}
