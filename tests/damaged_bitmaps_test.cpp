// Every damaged bitmap file through the reader, through image loading from a file and through the
// palette loader: refused or read as each of them must.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "display/bitmaps.h"
#include "platform/standin/bmp.h"
#include "platform/ddraw.h"
#include "platform/gdi.h"
#include "platform/standin/gdi_objects.h"
#include "platform/headless/test_controls.h"
#include "tests/support/damaged_bitmaps.h"
#include "tests/support/palette_entries.h"
#include "tests/support/program_runs.h"

namespace {
using damaged_bitmaps::Case;
using damaged_bitmaps::PALETTE_ENTRIES;
using damaged_bitmaps::PALETTE_TABLE_AT;
using palette_entries::Ramp;

// With LR_LOADFROMFILE the name is a path, here relative to the temporary directory, and not a
// resource name.
constexpr UINT FROM_FILE = LR_CREATEDIBSECTION | LR_LOADFROMFILE;

class DamagedBitmaps : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The platform is reset before the DirectDraw object is made, so the live object count at
        // the end of the test concerns this test's work.
        testing_controls::ResetPlatform();
        directory = runs::MakeTemporaryDirectory("torvak-damaged");
        ASSERT_FALSE(directory.empty());
        previous = std::filesystem::current_path();
        std::filesystem::current_path(directory);
        ASSERT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&directDraw),
                                     IID_IDirectDraw7, nullptr),
                  S_OK);
    }

    void TearDown() override
    {
        // Still null when the set-up stopped before the object was created.
        if (directDraw != nullptr) {
            directDraw->Release();
        }
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(directory);
    }

    // Returns the bare file name. It resolves because the fixture has made the temporary directory
    // the current one, and both file-reading routes are given the same name.
    static std::string Write(const Case& damaged)
    {
        std::string name = damaged_bitmaps::FileName(damaged);
        std::ofstream file(name, std::ios::binary);
        file.write(reinterpret_cast<const char*>(damaged.bytes.data()),
                   static_cast<std::streamsize>(damaged.bytes.size()));
        return name;
    }

    std::string directory;
    std::filesystem::path previous;
    IDirectDraw7* directDraw = nullptr;
};

// Checks one read against the verdict, with a null bitmap standing for a refusal. A fatal
// assertion here leaves this function alone, so the caller goes on to its next route.
void ExpectImage(const Case& damaged, const Bitmap* bitmap)
{
    const damaged_bitmaps::ImageVerdict& verdict = damaged.image;
    ASSERT_EQ(bitmap != nullptr, verdict.read);
    if (bitmap == nullptr) {
        return;
    }
    EXPECT_EQ(bitmap->width, verdict.width);
    EXPECT_EQ(bitmap->height, verdict.height);
    // One byte per pixel with no row padding, the top row first. The size is checked before
    // front() and back() are used, and the cast makes the product a size_t product, not an int
    // one.
    ASSERT_EQ(bitmap->pixels.size(), static_cast<std::size_t>(verdict.width) * verdict.height);
    EXPECT_EQ(bitmap->pixels.front(), verdict.topLeft);
    EXPECT_EQ(bitmap->pixels.back(), verdict.bottomRight);
}

// The table falls into three bands: entries with red and blue exchanged, entries kept in file
// order, and the ramp. File bytes 30, 20, 10, 0 are expected as 10, 20, 30, 0 in the first band
// and unchanged in the second. The case must have swapped no larger than entriesRead, and its
// bytes must hold that many entries.
PALETTEENTRY ExpectedEntry(const Case& damaged, int i)
{
    const BYTE* quad = damaged.bytes.data() + PALETTE_TABLE_AT + 4 * static_cast<std::size_t>(i);
    if (i < damaged.palette.swapped) {
        return {quad[2], quad[1], quad[0], quad[3]};
    }
    if (i < damaged.palette.entriesRead) {
        return {quad[0], quad[1], quad[2], quad[3]};
    }
    return Ramp(i);
}

// As text, a mismatch prints all four components, the flags byte included.
std::string Describe(const PALETTEENTRY& entry)
{
    return std::to_string(entry.peRed) + "," + std::to_string(entry.peGreen) + "," +
           std::to_string(entry.peBlue) + "," + std::to_string(entry.peFlags);
}

TEST_F(DamagedBitmaps, AreRefusedOrReadAsTheRulesSay)
{
    // The same bytes take three routes: straight from memory, through LoadImageA on a file, and
    // through DDLoadPalette on that file.
    for (const Case& damaged : damaged_bitmaps::Cases()) {
        SCOPED_TRACE(damaged.name);
        Bitmap read;
        bool wasRead = platform::ReadBitmapFile(damaged.bytes.data(), damaged.bytes.size(), read);
        // A refused read passes null, so whatever the reader left in the bitmap is not looked at.
        ExpectImage(damaged, wasRead ? &read : nullptr);

        std::string name = Write(damaged);
        HANDLE loaded = LoadImageA(nullptr, name.c_str(), IMAGE_BITMAP, 0, 0, FROM_FILE);
        ExpectImage(damaged, static_cast<const Bitmap*>(loaded));
        if (loaded != nullptr) {
            // Without this the count of live GDI objects after the loop would not be zero.
            DeleteObject(static_cast<HBITMAP>(loaded));
        }

        // A palette is required even for a file whose image is refused; the entries the file
        // cannot supply are then the ramp's.
        IDirectDrawPalette* palette = DDLoadPalette(directDraw, name.c_str());
        ASSERT_NE(palette, nullptr);
        int wrong = 0;
        // Stops after three wrong entries, so that one bad case does not print up to 256 failures.
        for (int i = 0; i < PALETTE_ENTRIES && wrong < 3; ++i) {
            std::string expected = Describe(ExpectedEntry(damaged, i));
            std::string actual = Describe(testing_controls::PaletteEntries(palette)[i]);
            if (actual != expected) {
                ++wrong;
                ADD_FAILURE() << "entry " << i << " is " << actual << ", not " << expected;
            }
        }
        palette->Release();
    }
    // Nothing loaded was left behind.
    EXPECT_EQ(testing_controls::LiveGdiObjects(), 0);
}
}  // namespace
