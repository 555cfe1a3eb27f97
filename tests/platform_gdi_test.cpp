// GDI on the surfaces: nearest display colours, pixels, the stretch copy with its colour mapping,
// image loading from resources and files, and what the contexts and bitmaps leave behind.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/ddraw.h"
#include "platform/gdi.h"
#include "platform/standin/gdi_objects.h"
#include "platform/kernel.h"
#include "platform/headless/test_controls.h"
#include "platform/user.h"
#include "tests/support/bitmap_bytes.h"

namespace {
// Runs the GDI calls against DirectDraw surfaces on the headless platform and checks the bytes
// they leave in surface memory. LoadImageA turns a resource or file into a bitmap, a memory
// context holds it, and StretchBlt carries it to a surface, turning the bitmap's own colour
// numbers into display palette indices. The expected numbers rest on FillDisplayPalette and
// SmallPicture together, so a change to either shifts results in several tests. After each test
// the counts of live GDI and DirectDraw objects must be back at zero.
constexpr COLORREF WHITE = RGB(255, 255, 255);
constexpr UINT FROM_RESOURCE = LR_CREATEDIBSECTION;
constexpr UINT FROM_FILE = LR_CREATEDIBSECTION | LR_LOADFROMFILE;

// The display palette: white everywhere but for two equal reds, two greens 4 apart and a blue
// in the last entry.
void FillDisplayPalette(PALETTEENTRY* entries)
{
    // White goes everywhere first, so the entries not set below tie with entry 0, and near-white
    // colours come out as index 0.
    for (int i = 0; i < 256; ++i) {
        entries[i] = PALETTEENTRY{255, 255, 255, 0};
    }
    entries[5] = PALETTEENTRY{100, 0, 0, 0};
    entries[9] = PALETTEENTRY{100, 0, 0, 0};
    entries[20] = PALETTEENTRY{0, 100, 0, 0};
    entries[30] = PALETTEENTRY{0, 104, 0, 0};
    entries[255] = PALETTEENTRY{0, 0, 200, 0};
}

// 4 x 2 with its own four colours, near display entries 0, 5, 20 and 30.
bitmap_bytes::Picture SmallPicture()
{
    // Each colour is slightly off its display entry, so a copy that kept the bitmap's own numbers
    // would show. Number 1 has red 101 and maps to entry 5 with red 100; the rows 0 1 2 3 and 3 2
    // 1 0 become 0 5 20 30 and 30 20 5 0. The rows differ, so swapping them shows too.
    return bitmap_bytes::Picture{4,
                                 2,
                                 8,
                                 40,
                                 4,
                                 {{250, 250, 250}, {101, 0, 0}, {0, 99, 0}, {0, 105, 0}},
                                 {0, 1, 2, 3, 3, 2, 1, 0}};
}

class GdiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_controls::ResetPlatform();
        char pattern[] = "/tmp/torvak_gdi_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        ASSERT_EQ(chdir(directory.c_str()), 0);

        void* object = nullptr;
        ASSERT_EQ(DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr), S_OK);
        ddraw = static_cast<IDirectDraw7*>(object);
        DDSURFACEDESC2 description{};
        description.dwSize = sizeof description;
        description.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        description.dwBackBufferCount = 1;
        description.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        ASSERT_EQ(ddraw->CreateSurface(&description, &primary, nullptr), S_OK);
        DDSCAPS2 caps{DDSCAPS_BACKBUFFER};
        ASSERT_EQ(primary->GetAttachedSurface(&caps, &back), S_OK);
        PALETTEENTRY entries[256];
        FillDisplayPalette(entries);
        ASSERT_EQ(ddraw->CreatePalette(DDPCAPS_8BIT, entries, &palette, nullptr), S_OK);
        // The palette set on the primary surface is the display palette: NearestDisplayIndex and
        // the contexts of the back and offscreen surfaces look colours up in it.
        ASSERT_EQ(primary->SetPalette(palette), S_OK);
    }

    void TearDown() override
    {
        for (IDirectDrawSurface7* surface : offscreen) {
            surface->Release();
        }
        // The back buffer gets no release of its own; the count below expects it to go with the
        // primary surface.
        primary->Release();
        palette->Release();
        ddraw->Release();
        // The counts are read before ResetPlatform, because a reset first could hide what the test
        // left alive.
        EXPECT_EQ(testing_controls::LiveGdiObjects(), 0);
        EXPECT_EQ(testing_controls::LiveDirectDrawObjects(), 0);
        testing_controls::ResetPlatform();
        unlink("SMALL.bmp");
        rmdir(directory.c_str());
    }

    // The fixture keeps the surface and releases it in TearDown, so a caller must not release it.
    IDirectDrawSurface7* MakeOffscreen(int width, int height)
    {
        DDSURFACEDESC2 description{};
        description.dwSize = sizeof description;
        description.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        description.dwWidth = static_cast<DWORD>(width);
        description.dwHeight = static_cast<DWORD>(height);
        description.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        IDirectDrawSurface7* surface = nullptr;
        EXPECT_EQ(ddraw->CreateSurface(&description, &surface, nullptr), S_OK);
        offscreen.push_back(surface);
        return surface;
    }

    // Replaces all the module's resources with the small picture before loading it. The caller
    // owns the bitmap and must delete it before TearDown counts the objects.
    static HBITMAP LoadSmallFromResource()
    {
        testing_controls::SetResources({{"SMALL", bitmap_bytes::Packed(SmallPicture())}});
        return static_cast<HBITMAP>(
            LoadImageA(GetModuleHandleA(nullptr), "SMALL", IMAGE_BITMAP, 0, 0, FROM_RESOURCE));
    }

    static void WriteSmallFile()
    {
        std::vector<BYTE> bytes = bitmap_bytes::File(SmallPicture());
        int file = open("SMALL.bmp", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(file, 0);
        ASSERT_EQ(write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(file);
    }

    std::string directory;
    IDirectDraw7* ddraw = nullptr;
    IDirectDrawSurface7* primary = nullptr;
    IDirectDrawSurface7* back = nullptr;
    IDirectDrawPalette* palette = nullptr;
    std::vector<IDirectDrawSurface7*> offscreen;
};

struct NearestCase {
    COLORREF colour;
    BYTE index;
};

// Nearness is the sum of the squared channel differences. RGB(0, 103, 0) is 9 from entry 20 and 1
// from entry 30, so 30 wins; RGB(0, 102, 0) is 4 from both, so the lower index wins.
TEST_F(GdiTest, PixelsTakeTheNearestDisplayEntryLowestOnATie)
{
    const NearestCase cases[] = {
        {RGB(100, 0, 0), 5},      // exact, and equal to entry 9
        {RGB(101, 0, 0), 5},      //
        {RGB(0, 102, 0), 20},     // 4 from entry 20 and from entry 30
        {RGB(0, 103, 0), 30},     //
        {RGB(0, 0, 0), 5},        // 10000 from entry 5 and from entry 20
        {RGB(250, 250, 250), 0},  //
        {WHITE, 0},               //
        {RGB(0, 0, 190), 255},    // the last entry
    };
    HDC context = nullptr;
    ASSERT_EQ(back->GetDC(&context), S_OK);
    for (const NearestCase& nearest : cases) {
        SCOPED_TRACE(nearest.colour);
        EXPECT_EQ(platform::NearestDisplayIndex(nearest.colour), nearest.index);
        COLORREF entry = RGB(testing_controls::PaletteEntries(palette)[nearest.index].peRed,
                             testing_controls::PaletteEntries(palette)[nearest.index].peGreen,
                             testing_controls::PaletteEntries(palette)[nearest.index].peBlue);
        EXPECT_EQ(SetPixel(context, 639, 479, nearest.colour), entry);
        // Pixel (639, 479) is byte 479 * 640 + 639 = 307199, which counts on back buffer rows of
        // exactly 640 bytes without padding.
        EXPECT_EQ(testing_controls::SurfaceMemory(back)[640 * 480 - 1], nearest.index);
        EXPECT_EQ(GetPixel(context, 639, 479), entry);
    }
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {640, 0}, {0, 480}}) {
        EXPECT_EQ(SetPixel(context, x, y, WHITE), CLR_INVALID);
        EXPECT_EQ(GetPixel(context, x, y), CLR_INVALID);
    }
    EXPECT_EQ(back->ReleaseDC(context), S_OK);
}

TEST_F(GdiTest, WithoutADisplayPaletteEveryColourIsBlackIndexZero)
{
    ASSERT_EQ(primary->SetPalette(nullptr), S_OK);
    HDC context = nullptr;
    ASSERT_EQ(back->GetDC(&context), S_OK);
    // A value other than 0 is planted so that the 0 expected below proves SetPixel wrote to
    // memory.
    testing_controls::SurfaceMemory(back)[0] = 77;
    EXPECT_EQ(platform::NearestDisplayIndex(WHITE), 0);
    EXPECT_EQ(SetPixel(context, 0, 0, WHITE), RGB(0, 0, 0));
    EXPECT_EQ(testing_controls::SurfaceMemory(back)[0], 0);
    EXPECT_EQ(GetPixel(context, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(back->ReleaseDC(context), S_OK);
}

// The surface's pixels row by row, without what pads each row to its pitch.
std::vector<BYTE> Visible(const IDirectDrawSurface7* surface)
{
    testing_controls::SurfaceShape shape = testing_controls::ShapeOf(surface);
    std::vector<BYTE> pixels;
    for (int y = 0; y < shape.height; ++y) {
        auto row = testing_controls::SurfaceMemory(surface).begin() + y * shape.pitch;
        pixels.insert(pixels.end(), row, row + shape.width);
    }
    return pixels;
}

struct StretchCase {
    const char* name;
    int width;
    int height;
    RECT sourceArea;  // left, top, width, height
    std::vector<BYTE> expected;
};

// The steps of a bitmap copy: memory context, selection, surface context, stretch, releases.
TEST_F(GdiTest, StretchBltSamplesNearestAndMapsColoursToTheDisplay)
{
    // The expected values take the source pixel under the centre of each target pixel. Shrinking 4
    // x 2 to 2 x 1 reads columns (2 * 0 + 1) * 4 / 4 = 1 and (2 * 1 + 1) * 4 / 4 = 3 of row 1.
    // That row maps to 30 20 5 0, hence 20 and 0.
    const StretchCase cases[] = {
        {"one to one", 4, 2, {0, 0, 4, 2}, {0, 5, 20, 30, 30, 20, 5, 0}},
        {"part of the bitmap", 2, 2, {1, 0, 2, 2}, {5, 20, 20, 5}},
        {"the top row alone", 4, 1, {0, 0, 4, 1}, {0, 5, 20, 30}},
        {"shrunk to half", 2, 1, {0, 0, 4, 2}, {20, 0}},
        {"stretched to double", 8, 4, {0, 0, 4, 2}, {0, 0,  5,  5,  20, 20, 30, 30, 0,  0, 5,
                                                     5, 20, 20, 30, 30, 30, 30, 20, 20, 5, 5,
                                                     0, 0,  30, 30, 20, 20, 5,  5,  0,  0}},
    };
    HBITMAP bitmap = LoadSmallFromResource();
    ASSERT_NE(bitmap, nullptr);
    for (const StretchCase& stretch : cases) {
        SCOPED_TRACE(stretch.name);
        IDirectDrawSurface7* surface = MakeOffscreen(stretch.width, stretch.height);
        // Each round needs a new memory context: deleting the last one frees the bitmap for the
        // next selection and, after the loop, for DeleteObject.
        HDC memory = CreateCompatibleDC(nullptr);
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(SelectObject(memory, bitmap), nullptr) << "nothing was selected before";
        HDC context = nullptr;
        ASSERT_EQ(surface->GetDC(&context), S_OK);
        // The RECT's right and bottom hold a width and a height here, so they go to StretchBlt
        // without subtracting left and top.
        const RECT& area = stretch.sourceArea;
        EXPECT_TRUE(StretchBlt(context, 0, 0, stretch.width, stretch.height, memory, area.left,
                               area.top, area.right, area.bottom, SRCCOPY));
        EXPECT_EQ(surface->ReleaseDC(context), S_OK);
        EXPECT_TRUE(DeleteDC(memory));
        EXPECT_EQ(Visible(surface), stretch.expected);
    }
    EXPECT_TRUE(DeleteObject(bitmap));
}

TEST_F(GdiTest, StretchBltRefusesWhatItCannotCopy)
{
    HBITMAP bitmap = LoadSmallFromResource();
    ASSERT_NE(bitmap, nullptr);
    IDirectDrawSurface7* surface = MakeOffscreen(4, 2);
    HDC memory = CreateCompatibleDC(nullptr);
    HDC context = nullptr;
    ASSERT_EQ(surface->GetDC(&context), S_OK);
    EXPECT_EQ(SelectObject(context, bitmap), nullptr) << "a surface context takes no bitmap";
    EXPECT_FALSE(StretchBlt(context, 0, 0, 4, 2, memory, 0, 0, 4, 2, SRCCOPY))
        << "no bitmap selected yet";
    SelectObject(memory, bitmap);
    // The bitmap is 4 x 2, so starting at x = 1 would read columns 1 to 4, and starting at y = 1
    // would read rows 1 and 2, one past the edge each time. Such a copy is refused, not clipped.
    EXPECT_FALSE(StretchBlt(context, 0, 0, 4, 2, memory, 1, 0, 4, 2, SRCCOPY));
    EXPECT_FALSE(StretchBlt(context, 0, 0, 4, 2, memory, 0, 1, 4, 2, SRCCOPY));
    EXPECT_FALSE(StretchBlt(context, 0, 0, 4, 2, memory, 0, 0, 0, 2, SRCCOPY));
    EXPECT_FALSE(StretchBlt(context, 0, 0, 4, 2, memory, 0, 0, 4, 2, 0x00EE0086));
    EXPECT_FALSE(StretchBlt(memory, 0, 0, 4, 2, context, 0, 0, 4, 2, SRCCOPY));
    // Zeros throughout show that no refused call copied part of the picture first; a full copy
    // leaves 5, 20 and 30.
    EXPECT_TRUE(std::ranges::all_of(testing_controls::SurfaceMemory(surface),
                                    [](BYTE pixel) { return pixel == 0; }));

    EXPECT_EQ(surface->ReleaseDC(context), S_OK);
    EXPECT_FALSE(DeleteObject(bitmap)) << "still selected into the memory context";
    EXPECT_TRUE(DeleteDC(memory));
    // A surface context is open again during the delete, to show that the SelectObject it refused
    // earlier did not tie the bitmap to it.
    ASSERT_EQ(surface->GetDC(&context), S_OK);
    EXPECT_TRUE(DeleteObject(bitmap)) << "a context that holds nothing of it keeps nothing alive";
    EXPECT_EQ(surface->ReleaseDC(context), S_OK);
}

TEST_F(GdiTest, MemoryContextPixelsUseTheBitmapsOwnTable)
{
    HBITMAP bitmap = LoadSmallFromResource();
    HDC memory = CreateCompatibleDC(nullptr);
    SelectObject(memory, bitmap);
    // Pixel (2, 1) has colour number 1, red 101 in the bitmap's table; the display palette's
    // nearest entry would give 100.
    EXPECT_EQ(GetPixel(memory, 2, 1), RGB(101, 0, 0));
    // RGB(0, 104, 0) is 1 from the bitmap's number 3 and 25 from its number 2, so 3 replaces the 0
    // stored there. The display palette has this exact green in entry 30, so a lookup there would
    // return a different colour.
    EXPECT_EQ(SetPixel(memory, 0, 0, RGB(0, 104, 0)), RGB(0, 105, 0));
    EXPECT_EQ(bitmap->pixels[0], 3);
    EXPECT_EQ(GetPixel(memory, 4, 0), CLR_INVALID);
    DeleteDC(memory);
    DeleteObject(bitmap);
}

// Deletes the image after checking it, so the caller hands over ownership and must not use the
// handle again.
void ExpectSmallBitmap(HANDLE image)
{
    ASSERT_NE(image, nullptr);
    BITMAP description{};
    ASSERT_EQ(GetObjectA(static_cast<HBITMAP>(image), sizeof description, &description),
              static_cast<int>(sizeof description));
    EXPECT_EQ(description.bmWidth, 4);
    EXPECT_EQ(description.bmHeight, 2);
    EXPECT_EQ(description.bmBitsPixel, 8);
    const Bitmap& bitmap = *static_cast<const Bitmap*>(image);
    EXPECT_EQ(bitmap.pixels, SmallPicture().indices);
    EXPECT_EQ(bitmap.colours[1].peRed, 101);
    EXPECT_TRUE(DeleteObject(static_cast<HBITMAP>(image)));
}

// The descriptor the next open would get: a file left open moves it up.
int NextDescriptor()
{
    int file = open("/dev/null", O_RDONLY);
    close(file);
    return file;
}

TEST_F(GdiTest, LoadImageReadsAResourceOrAFile)
{
    ExpectSmallBitmap(LoadSmallFromResource());
    WriteSmallFile();
    // Taken after the file is written and closed, so that a descriptor left open by LoadImageA
    // changes the number.
    int nextDescriptor = NextDescriptor();
    ExpectSmallBitmap(LoadImageA(nullptr, "SMALL.bmp", IMAGE_BITMAP, 0, 0, FROM_FILE));
    ExpectSmallBitmap(LoadImageA(nullptr, "SMALL.bmp", IMAGE_BITMAP, 4, 2, FROM_FILE));
    EXPECT_EQ(NextDescriptor(), nextDescriptor) << "each file is closed after reading";
}

TEST_F(GdiTest, LoadImageReadsTheLinkedArt)
{
    // No SetResources call comes first, so the name is looked up among the linked bitmaps that the
    // reset in SetUp restores.
    HANDLE image =
        LoadImageA(GetModuleHandleA(nullptr), "BACKIMG", IMAGE_BITMAP, 0, 0, FROM_RESOURCE);
    ASSERT_NE(image, nullptr);
    BITMAP description{};
    GetObjectA(static_cast<HBITMAP>(image), sizeof description, &description);
    EXPECT_EQ(description.bmWidth, 640);
    EXPECT_EQ(description.bmHeight, 640);
    DeleteObject(static_cast<HBITMAP>(image));
}

TEST_F(GdiTest, LoadImageGivesNullForWhatItCannotLoad)
{
    // The resource is SMALL and the file is SMALL.bmp, so each name exists in one place only, and
    // the swapped cases show that neither lookup falls back on the other.
    testing_controls::SetResources({{"SMALL", bitmap_bytes::Packed(SmallPicture())}});
    WriteSmallFile();
    struct Refusal {
        const char* name;
        const char* image;
        UINT type;
        int width;
        int height;
        UINT flags;
    };
    const Refusal refusals[] = {
        {"no such resource", "MISSING", IMAGE_BITMAP, 0, 0, FROM_RESOURCE},
        {"no such file", "MISSING.bmp", IMAGE_BITMAP, 0, 0, FROM_FILE},
        {"a file name is no resource", "SMALL.bmp", IMAGE_BITMAP, 0, 0, FROM_RESOURCE},
        {"a resource name is no file", "SMALL", IMAGE_BITMAP, 0, 0, FROM_FILE},
        {"a directory", ".", IMAGE_BITMAP, 0, 0, FROM_FILE},
        {"not a bitmap type", "SMALL", 1, 0, 0, FROM_RESOURCE},
        {"another size", "SMALL", IMAGE_BITMAP, 8, 4, FROM_RESOURCE},
        {"an unknown flag", "SMALL", IMAGE_BITMAP, 0, 0, FROM_RESOURCE | 0x0001},
    };
    for (const Refusal& refusal : refusals) {
        EXPECT_EQ(LoadImageA(nullptr, refusal.image, refusal.type, refusal.width, refusal.height,
                             refusal.flags),
                  nullptr)
            << refusal.name;
    }
    EXPECT_EQ(testing_controls::LiveGdiObjects(), 0);
}

TEST_F(GdiTest, EachOperationCanBeMadeToFail)
{
    HBITMAP bitmap = LoadSmallFromResource();
    HDC memory = CreateCompatibleDC(nullptr);
    SelectObject(memory, bitmap);
    HDC context = nullptr;
    ASSERT_EQ(back->GetDC(&context), S_OK);
    const std::pair<testing_controls::FailurePoint, std::function<bool()>> calls[] = {
        {testing_controls::FailurePoint::LoadImageA,
         [] { return LoadSmallFromResource() == nullptr; }},
        {testing_controls::FailurePoint::CreateCompatibleDC,
         [] { return CreateCompatibleDC(nullptr) == nullptr; }},
        {testing_controls::FailurePoint::StretchBlt,
         [&] { return !StretchBlt(context, 0, 0, 4, 2, memory, 0, 0, 4, 2, SRCCOPY); }},
        {testing_controls::FailurePoint::GetPixel,
         [&] { return GetPixel(context, 0, 0) == CLR_INVALID; }},
        {testing_controls::FailurePoint::SetPixel,
         [&] { return SetPixel(context, 0, 0, WHITE) == CLR_INVALID; }},
    };
    for (const auto& [name, fails] : calls) {
        // E_FAIL itself does not come back from these calls, which report failure as null, false
        // or CLR_INVALID. Clearing after each call keeps one made failure from reaching the next
        // call or the cleanup.
        testing_controls::FailOperation(name, E_FAIL);
        EXPECT_TRUE(fails()) << static_cast<int>(name);
        testing_controls::ClearFailures();
    }
    EXPECT_EQ(back->ReleaseDC(context), S_OK);
    DeleteDC(memory);
    DeleteObject(bitmap);
}
}  // namespace
