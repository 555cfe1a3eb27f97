// Fuzzes the bitmap file reader, directly and through image loading from a file, and the packed
// reader on the same bytes without their file header.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "platform/standin/bmp.h"
#include "platform/gdi.h"
#include "platform/standin/gdi_objects.h"
#include "platform/headless/test_controls.h"
#include "tests/fuzz/fuzz_input_file.h"

namespace {
// The packed form is the file without these leading 14 bytes, so it starts at the info header.
constexpr std::size_t FILE_HEADER_SIZE = 14;
constexpr int LARGEST_SIDE = 16384;
// LR_LOADFROMFILE makes LoadImageA take its name argument as a path, which is what Hold returns.
constexpr UINT FROM_FILE = LR_CREATEDIBSECTION | LR_LOADFROMFILE;

fuzz_input::InputFile input;

// The size is checked first: Require aborts on a bad one, so the product below is taken only of
// positive sides.
void RequireSound(const Bitmap& bitmap)
{
    fuzz_input::Require(bitmap.width >= 1 && bitmap.width <= LARGEST_SIDE && bitmap.height >= 1 &&
                            bitmap.height <= LARGEST_SIDE,
                        "a bitmap read has a size the reader allows");
    fuzz_input::Require(
        bitmap.pixels.size() == static_cast<std::size_t>(bitmap.width) * bitmap.height,
        "a bitmap read holds one index per pixel");
}

bool SamePicture(const Bitmap& a, const Bitmap& b)
{
    // Sides are compared as well as pixels, since 2 by 8 and 4 by 4 hold the same number of
    // indices.
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels &&
           std::equal(std::begin(a.colours), std::end(a.colours), std::begin(b.colours),
                      [](const PALETTEENTRY& x, const PALETTEENTRY& y) {
                          return x.peRed == y.peRed && x.peGreen == y.peGreen &&
                                 x.peBlue == y.peBlue && x.peFlags == y.peFlags;
                      });
}

// Image loading from a file must come to the reader's verdict and picture, and keep nothing.
void LoadAsFile(const std::uint8_t* data, std::size_t size)
{
    Bitmap read;
    bool wasRead = platform::ReadBitmapFile(data, size, read);
    if (wasRead) {
        RequireSound(read);
    }
    HANDLE loaded = LoadImageA(nullptr, input.Hold(data, size), IMAGE_BITMAP, 0, 0, FROM_FILE);
    // Both must accept or both refuse. Past this check a non-null handle also means that `read`
    // was filled, so the comparison below has a picture to compare with.
    fuzz_input::Require((loaded != nullptr) == wasRead, "loading a file agrees with the reader");
    if (loaded != nullptr) {
        fuzz_input::Require(SamePicture(*static_cast<const Bitmap*>(loaded), read),
                            "loading a file gives the reader's picture");
        // The handle belongs to the caller. Without this the live object count at the end of the
        // run would not be zero.
        DeleteObject(static_cast<HBITMAP>(loaded));
    }
}

void ReadAsPacked(const std::uint8_t* data, std::size_t size)
{
    // Guards the unsigned subtraction below, which would wrap to a huge length for 13 bytes.
    // Exactly 14 bytes pass and give the reader an empty input.
    if (size < FILE_HEADER_SIZE) {
        return;
    }
    Bitmap packed;
    if (platform::ReadPackedBitmap(data + FILE_HEADER_SIZE, size - FILE_HEADER_SIZE, packed)) {
        RequireSound(packed);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    LoadAsFile(data, size);
    ReadAsPacked(data, size);
    // Checked after both paths, so it also catches an object left by a load that was refused.
    fuzz_input::Require(testing_controls::LiveGdiObjects() == 0, "no bitmap is left behind");
    return 0;
}
