// The bitmap utilities and the set-up with no linked art: bitmaps and palettes read from files.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/bitmaps.h"
#include "display/display.h"
#include "platform/headless/test_controls.h"
#include "tests/support/bitmap_bytes.h"
#include "tests/support/headless_game.h"
#include "tests/support/palette_entries.h"

namespace {
using palette_entries::Ramp;
using palette_entries::Same;
using testing_controls::DebugLines;
using testing_controls::MessageBoxes;

// The entry that holds 21, 141, 91 in the background's table, and the source key the set-up must
// give the three sheets.
constexpr BYTE KEY_INDEX = 145;
// The file header and a 40-byte info header. The table is expected from here even for the row with
// a 108-byte header, where the first entries are therefore the rest of that header, (108 - 40) / 4
// = 17 of them.
constexpr std::size_t TABLE_OFFSET = 14 + 40;
// Each name serves twice: with .bmp added it is the art file, and alone it is the file the program
// opens.
const char* const SHEETS[] = {"BACKIMG", "STRINGS", "TITLE", "CHAR"};

std::vector<BYTE> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& name, const std::vector<BYTE>& bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Counts the entries of Linux's own list of the process's open files. Listing the directory takes
// a descriptor too, so compare two results and do not rely on one number.
int OpenDescriptors()
{
    auto listing = std::filesystem::directory_iterator("/proc/self/fd");
    return static_cast<int>(std::distance(begin(listing), end(listing)));
}

std::filesystem::path ArtPath(const char* sheet)
{
    const char* source = std::getenv("TORVAK_SOURCE_DIR");
    return std::filesystem::path(source == nullptr ? "." : source) / "assets" /
           (std::string(sheet) + ".bmp");
}

// Each test in a fresh working directory of its own.
class FromFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = std::filesystem::current_path();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "torvak-files-XXXXXX").string();
        // mkdtemp writes the chosen name over the XXXXXX in place, so the string holds the real
        // path afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
        std::filesystem::current_path(directory);
    }
    void TearDown() override
    {
        headless::CloseGameWindow(window);
        // Leaves the directory before deleting it.
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(directory);
    }

    static void CopyArt()
    {
        for (const char* sheet : SHEETS) {
            WriteFile(sheet, ReadFile(ArtPath(sheet)));
        }
    }

    std::filesystem::path previous;
    std::filesystem::path directory;
    HWND window = nullptr;
};

// One palette file and what must come of it: entries below swapped have red and blue exchanged,
// those from there up to read keep the file's byte order, and the rest are the ramp.
struct PaletteFile {
    const char* label;
    // Width, height, bit count, header size and colours used, then the colours and the pixels.
    // Both lists stay empty in the rows; the test fills in the colours.
    bitmap_bytes::Picture header;
    // Entries really written, which may differ from what the header claims: one row claims 100000
    // colours and writes 256.
    int tableEntries;
    // Four of these bytes read as one entry, so 64 of them after a table of 16 give 16 + 16 = 32
    // entries read, with 16 of them swapped.
    int pixelBytes;
    int cut;  // bytes taken off the end of the file
    int swapped;
    // Part of an entry does not count: ten entries are 40 bytes, less a cut of 2 is 38, which
    // gives 9.
    int read;  // whole entries the file gave
};

// The fixture tables carry a reserved byte, to show it is kept.
const PaletteFile PALETTE_FILES[] = {
    {"full table", {8, 8, 8, 40, 0, {}, {}}, 256, 64, 0, 256, 256},
    {"sixteen colours then pixels", {8, 8, 4, 40, 0, {}, {}}, 16, 64, 0, 16, 32},
    {"colours used", {8, 8, 8, 40, 20, {}, {}}, 256, 0, 0, 20, 256},
    {"more colours than a palette", {8, 8, 8, 40, 100000, {}, {}}, 256, 0, 0, 256, 256},
    {"24 bits", {8, 8, 24, 40, 0, {}, {}}, 256, 0, 0, 0, 256},
    {"longer header", {8, 8, 8, 108, 0, {}, {}}, 256, 0, 0, 0, 256},
    {"table cut short", {8, 8, 8, 40, 0, {}, {}}, 10, 0, 2, 9, 9},
    {"shorter than its headers", {8, 8, 8, 40, 0, {}, {}}, 0, 0, 30, 0, 0},
};

class PaletteFromFile : public FromFiles, public ::testing::WithParamInterface<PaletteFile> {};

TEST_P(PaletteFromFile, SwapsTheCountedEntriesKeepsTheRestAsReadAndTheRampBeyond)
{
    const PaletteFile& c = GetParam();
    std::vector<PALETTEENTRY> table;
    for (int i = 0; i < c.tableEntries; ++i) {
        // Red and blue can never be equal here, because i = 255 - i has no whole solution. A
        // missing or a doubled exchange therefore shows at any index.
        table.push_back(
            {static_cast<BYTE>(i), 1, static_cast<BYTE>(255 - i), static_cast<BYTE>(i & 7)});
    }
    bitmap_bytes::Picture header = c.header;
    header.colours = bitmap_bytes::ColoursOf(table);
    // Raw bytes after the table, whatever the bit count: the palette reader sees them as entries.
    std::vector<BYTE> file = bitmap_bytes::File(header);
    file.insert(file.end(), static_cast<std::size_t>(c.pixelBytes), BYTE{0x5A});
    file.resize(file.size() - static_cast<std::size_t>(c.cut));
    WriteFile("PAL", file);
    window = headless::OpenGameWindow();
    IDirectDraw7* directDraw = nullptr;
    ASSERT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&directDraw), IID_IDirectDraw7,
                                 nullptr),
              S_OK);

    // Taken after the window and the DirectDraw object exist, so that a difference can come only
    // from loading the palette.
    int descriptorsBefore = OpenDescriptors();

    IDirectDrawPalette* made = DDLoadPalette(directDraw, "PAL");

    ASSERT_NE(made, nullptr);
    EXPECT_EQ(OpenDescriptors(), descriptorsBefore) << "the file was left open";
    for (int i = 0; i < 256; ++i) {
        // Read only for entries below c.read, so a file that was cut is not read past its end.
        const BYTE* quad = file.data() + TABLE_OFFSET + 4 * i;
        PALETTEENTRY expected = Ramp(i);
        // The swapped band has to be tested first, since its entries are below c.read as well.
        if (i < c.swapped) {
            expected = {quad[2], quad[1], quad[0], quad[3]};
        } else if (i < c.read) {
            expected = {quad[0], quad[1], quad[2], quad[3]};
        }
        ASSERT_TRUE(Same(testing_controls::PaletteEntries(made)[i], expected)) << "entry " << i;
    }
    made->Release();
    directDraw->Release();
}

INSTANTIATE_TEST_SUITE_P(Files, PaletteFromFile, ::testing::ValuesIn(PALETTE_FILES),
                         [](const ::testing::TestParamInfo<PaletteFile>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, and they must differ, so a new label needs to be unique and
                             // free of other punctuation.
                             std::string name = info.param.label;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST_F(FromFiles, TheWholeSetUpReadsTheArtFromTheWorkingDirectory)
{
    CopyArt();
    window = headless::OpenGameWindow();
    EXPECT_EQ(InitDirectDraw(window), S_OK);
    // One line more than when the Char step fails, where the count stops at 10 with the Title line
    // last.
    EXPECT_EQ(DebugLines().size(), 11u);
    EXPECT_TRUE(MessageBoxes().empty());
    EXPECT_TRUE(Same(testing_controls::PaletteEntries(palette)[KEY_INDEX], {21, 141, 91, 0}));
    for (IDirectDrawSurface7* sheet : {stringsSurface, titleSurface, charSurface}) {
        EXPECT_EQ(testing_controls::SourceKey(sheet), KEY_INDEX);
    }
    EXPECT_EQ(testing_controls::ShapeOf(charSurface).width, 288);
    EXPECT_EQ(testing_controls::ShapeOf(charSurface).height, 384);
}

TEST_F(FromFiles, AMissingBackgroundLeavesTheRampAndStopsAtItsBitmap)
{
    CopyArt();
    // Two steps read this file. The palette step falls back to the ramp and lets the set-up go on;
    // the bitmap step then fails, which is why the box names the bitmap and not the palette.
    std::filesystem::remove("BACKIMG");
    window = headless::OpenGameWindow();
    EXPECT_EQ(InitDirectDraw(window), E_FAIL);
    EXPECT_EQ(DebugLines().size(), 7u);
    ASSERT_EQ(MessageBoxes().size(), 1u);
    EXPECT_EQ(MessageBoxes()[0].text, "DDLoadBitmap BackImage FAILED");
    EXPECT_EQ(testing_controls::LiveDirectDrawObjects(), 0);
}

struct Damage {
    const char* label;
    // Taken as an upper limit, so SIZE_MAX keeps the whole file.
    std::size_t keep;     // bytes of the file kept
    // Byte 0 itself cannot be patched, since 0 means no patch. The offset must lie inside the
    // bytes kept.
    std::size_t patchAt;  // a byte patched, or 0
    // Offset 28 is the low byte of the bit count. Offset 19 is the second byte of the width: 288
    // is 0x0120, and 0x40 there makes it 0x4020, or 16416 pixels.
    BYTE patch;
};

const Damage DAMAGES[] = {
    {"empty", 0, 0, 0},
    {"cut inside the header", 30, 0, 0},
    {"cut inside the pixels", 50000, 0, 0},
    {"24 bits claimed", SIZE_MAX, 28, 24},
    {"a width past the pixels", SIZE_MAX, 19, 0x40},
};

class DamagedChar : public FromFiles, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedChar, FailsItsStepWithEveryEarlierObjectReleased)
{
    const Damage& damage = GetParam();
    CopyArt();
    std::vector<BYTE> art = ReadFile("CHAR");
    // The minimum keeps resize from growing the file. CHAR has 288 * 384 = 110592 pixel bytes, so
    // 50000 falls among them.
    art.resize(std::min(art.size(), damage.keep));
    if (damage.patchAt != 0) {
        art[damage.patchAt] = damage.patch;
    }
    WriteFile("CHAR", art);
    window = headless::OpenGameWindow();

    EXPECT_EQ(InitDirectDraw(window), E_FAIL);

    ASSERT_EQ(MessageBoxes().size(), 1u);
    EXPECT_EQ(MessageBoxes()[0].caption, "TORVAK");
    EXPECT_EQ(MessageBoxes()[0].text, "DDLoadBitmap Char FAILED");
    // The failed step adds no debug line; its message appears only in the box.
    ASSERT_EQ(DebugLines().size(), 10u);
    EXPECT_EQ(DebugLines().back(), "DDLoadBitmap Title OK\n");
    EXPECT_EQ(testing_controls::LiveDirectDrawObjects(), 0);
    EXPECT_EQ(testing_controls::LiveGdiObjects(), 0);
    // False because the window is already gone: the failed set-up has destroyed it.
    EXPECT_FALSE(DestroyWindow(window));
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedChar, ::testing::ValuesIn(DAMAGES),
                         [](const ::testing::TestParamInfo<Damage>& info) {
                             std::string name = info.param.label;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST_F(FromFiles, RefreshingFromAMissingFileReportsIt)
{
    CopyArt();
    window = headless::OpenGameWindow();
    ASSERT_EQ(InitDirectDraw(window), S_OK);
    // Removed only after a good set-up, so the surface exists and the one thing that can fail is
    // reading the image again.
    std::filesystem::remove("TITLE");
    EXPECT_EQ(DDRefreshBitmap(titleSurface, "TITLE"), E_FAIL);
    EXPECT_EQ(DebugLines().back(), "handle is null\n");
}
}  // namespace
