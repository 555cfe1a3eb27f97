// The bitmap utilities on the linked art and on fixture resources: palettes, copies, colour keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "display/bitmaps.h"
#include "display/display.h"
#include "platform/kernel.h"
#include "platform/headless/test_controls.h"
#include "tests/support/bitmap_bytes.h"
#include "tests/support/headless_game.h"
#include "tests/support/palette_entries.h"

namespace {
using headless::SurfaceIndex;
using palette_entries::Ramp;
using palette_entries::Same;
using testing_controls::DebugLines;

constexpr BYTE KEY_INDEX = 145;
// The entry that holds 7, 4, 48 in the background's table.
constexpr BYTE TITLE_FILL_INDEX = 128;

// Colours no ramp entry has, different for every index.
std::vector<PALETTEENTRY> DistinctTable(int count)
{
    std::vector<PALETTEENTRY> table;
    for (int i = 0; i < count; ++i) {
        // The index in red makes the entries differ up to a count of 256, after which the byte
        // would wrap. Red never equals blue, so exchanging them cannot go unnoticed.
        table.push_back({static_cast<BYTE>(i), 1, static_cast<BYTE>(255 - i), 0});
    }
    return table;
}

// Runs the utilities after a complete set-up, with the game's own DirectDraw object, palette and
// surfaces. It also owns the palettes and surfaces the tests make and releases them at the end.
class BitmapUtilities : public headless::HeadlessGame {
protected:
    void SetUp() override
    {
        HeadlessGame::SetUp();
        // The tests use objects the set-up creates, so a failed set-up must stop them here.
        ASSERT_EQ(setupResult, S_OK);
        // The set-up writes debug lines of its own; remembering their number lets a test look at
        // just the later ones.
        linesAfterSetup = DebugLines().size();
    }
    void TearDown() override
    {
        // Released before the base class takes down the game these objects were made from.
        for (IDirectDrawPalette* made : palettes) {
            made->Release();
        }
        for (IDirectDrawSurface7* made : surfaces) {
            made->Release();
        }
        HeadlessGame::TearDown();
    }

    // The fixture keeps the reference and releases it in TearDown, so a test must not release the
    // result itself.
    IDirectDrawPalette* LoadPalette(const char* name)
    {
        IDirectDrawPalette* made = DDLoadPalette(ddraw, name);
        if (made != nullptr) {
            palettes.push_back(made);
        }
        return made;
    }

    IDirectDrawSurface7* MakeSurface(int width, int height)
    {
        DDSURFACEDESC2 description = {};
        description.dwSize = sizeof(description);
        // No pixel format is asked for, so the surface takes the display's, and one byte is one
        // palette index.
        description.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        description.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        description.dwWidth = static_cast<DWORD>(width);
        description.dwHeight = static_cast<DWORD>(height);
        IDirectDrawSurface7* made = nullptr;
        // EXPECT and not ASSERT, because GoogleTest's fatal assertions can only be used in
        // functions that return void.
        EXPECT_EQ(ddraw->CreateSurface(&description, &made, nullptr), S_OK);
        surfaces.push_back(made);
        return made;
    }

    std::vector<std::string> LinesSinceSetup() const
    {
        return {DebugLines().begin() + static_cast<std::ptrdiff_t>(linesAfterSetup),
                DebugLines().end()};
    }

    // Entries below `fromTable` are the table's, the rest the ramp.
    static void ExpectTableThenRamp(const IDirectDrawPalette* made,
                                    const std::vector<PALETTEENTRY>& table, int fromTable)
    {
        ASSERT_NE(made, nullptr);
        for (int i = 0; i < 256; ++i) {
            // The table is indexed only below fromTable, so an empty table with 0 checks the whole
            // palette against the ramp.
            const PALETTEENTRY& expected = i < fromTable ? table[i] : Ramp(i);
            ASSERT_TRUE(Same(testing_controls::PaletteEntries(made)[i], expected)) << "entry " << i;
        }
    }

    std::vector<IDirectDrawPalette*> palettes;
    std::vector<IDirectDrawSurface7*> surfaces;
    std::size_t linesAfterSetup = 0;
};

TEST_F(BitmapUtilities, WithoutANameThePaletteIsTheRamp)
{
    IDirectDrawPalette* ramp = LoadPalette(nullptr);
    ASSERT_NE(ramp, nullptr);
    struct Entry {
        int index;
        BYTE red, green, blue;
    };
    // The index is three bits of red, three of green and two of blue, each spread over 0 to 255.
    // 224 is 7 << 5, full red; 28 is 7 << 2, full green; 3 is full blue. 32 is one red step of
    // seven, 255 / 7 = 36.
    const Entry entries[] = {{0, 0, 0, 0},    {255, 255, 255, 255}, {224, 255, 0, 0},
                             {28, 0, 255, 0}, {3, 0, 0, 255},       {32, 36, 0, 0}};
    for (const Entry& entry : entries) {
        EXPECT_TRUE(Same(testing_controls::PaletteEntries(ramp)[entry.index],
                         {entry.red, entry.green, entry.blue, 0}))
            << entry.index;
    }
    ExpectTableThenRamp(ramp, {}, 0);
}

TEST_F(BitmapUtilities, TheDisplayPaletteIsTheBackgroundsTable)
{
    IDirectDrawPalette* made = LoadPalette("BACKIMG");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(Same(testing_controls::PaletteEntries(made)[KEY_INDEX], {21, 141, 91, 0}));
    EXPECT_TRUE(Same(testing_controls::PaletteEntries(made)[TITLE_FILL_INDEX], {7, 4, 48, 0}));
    // The set-up's own palette comes from the same bitmap, so all 256 entries have to agree.
    EXPECT_TRUE(std::equal(testing_controls::PaletteEntries(made),
                           testing_controls::PaletteEntries(made) + 256,
                           testing_controls::PaletteEntries(palette), Same));
}

// A bitmap resource with an unusual header or length, and how many of its entries must reach the
// palette. Unlike the file route, the table is found from the header's own size, so longer headers
// still give all 256 colours.
struct PaletteResource {
    const char* label;
    bitmap_bytes::Picture header;
    int tableEntries;
    // The resource ends this many bytes after the table; negative cuts into it.
    int cut;
    // A partial entry is dropped: 256 * 4 - (246 * 4 + 2) leaves 38 bytes of the table, which is 9
    // whole entries and 2 bytes over.
    int fromTable;
};

const PaletteResource PALETTE_RESOURCES[] = {
    {"sixteen colours", {4, 4, 4, 40, 0, {}, {}}, 16, 0, 16},
    {"colours used", {8, 8, 8, 40, 20, {}, {}}, 256, 0, 20},
    {"full table", {8, 8, 8, 40, 0, {}, {}}, 256, 0, 256},
    {"24 bits", {8, 8, 24, 40, 0, {}, {}}, 256, 0, 0},
    {"9 bits", {8, 8, 9, 40, 0, {}, {}}, 256, 0, 0},
    {"core header", {8, 8, 8, 12, 0, {}, {}}, 256, 0, 0},
    {"longer header", {8, 8, 8, 108, 0, {}, {}}, 256, 0, 256},
    // Its size takes two bytes of the field.
    {"header past 255 bytes", {8, 8, 8, 296, 0, {}, {}}, 256, 0, 256},
    {"more colours than a palette", {8, 8, 8, 40, 100000, {}, {}}, 256, 0, 256},
    {"table cut short", {8, 8, 8, 40, 0, {}, {}}, 256, -(246 * 4 + 2), 9},
    {"header cut short", {8, 8, 8, 40, 0, {}, {}}, 0, -20, 0},
};

class PaletteFromResource : public BitmapUtilities,
                            public ::testing::WithParamInterface<PaletteResource> {};

TEST_P(PaletteFromResource, TakesOnlyTheEntriesTheHeaderAndTheDataHold)
{
    const PaletteResource& c = GetParam();
    std::vector<PALETTEENTRY> table = DistinctTable(c.tableEntries);
    bitmap_bytes::Picture header = c.header;
    header.colours = bitmap_bytes::ColoursOf(table);
    // Packed as bitmap resources are, with the info header first and no 14-byte file header before
    // it.
    std::vector<BYTE> data = bitmap_bytes::Packed(header);
    // Added as signed numbers because cut may be negative: 40 + 1024 - 986 = 78 bytes for the
    // table cut short.
    data.resize(static_cast<std::size_t>(static_cast<int>(data.size()) + c.cut));
    testing_controls::SetResources({{"PAL", data}});

    ExpectTableThenRamp(LoadPalette("PAL"), table, c.fromTable);
    // An unusable header is not reported: the ramp appears without a debug line.
    EXPECT_TRUE(LinesSinceSetup().empty());
}

INSTANTIATE_TEST_SUITE_P(Headers, PaletteFromResource, ::testing::ValuesIn(PALETTE_RESOURCES),
                         [](const ::testing::TestParamInfo<PaletteResource>& info) {
                             // Spaces are not allowed in GoogleTest parameter names; the labels
                             // must stay unique once they are replaced.
                             std::string name = info.param.label;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST_F(BitmapUtilities, AResourceThatCannotBeLockedLeavesTheRamp)
{
    // Set after the fixture's set-up, which loads the linked art itself and has to succeed first.
    testing_controls::FailOperation(testing_controls::FailurePoint::LockResource, 0);
    ExpectTableThenRamp(LoadPalette("BACKIMG"), {}, 0);
    EXPECT_EQ(LinesSinceSetup(), std::vector<std::string>{"lock resource failed\n"});
}

TEST_F(BitmapUtilities, ARefusedPaletteIsNull)
{
    testing_controls::FailOperation(testing_controls::FailurePoint::CreatePalette,
                                    DDERR_INVALIDPARAMS);
    // Called directly because a null result leaves the fixture nothing to release.
    EXPECT_EQ(DDLoadPalette(ddraw, "BACKIMG"), nullptr);
}

struct MatchCase {
    COLORREF colour;
    int expected;  // -1: the index the pixel had
};

class ColourMatch : public BitmapUtilities, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(ColourMatch, GivesTheStoredIndexAndLeavesThePixelAsItWas)
{
    const MatchCase& c = GetParam();
    // Differs from both indices the cases expect, so a pixel left at the matched colour would be
    // noticed.
    constexpr BYTE BEFORE = 77;
    testing_controls::SurfaceMemory(titleSurface)[0] = BEFORE;
    // CLR_INVALID asks for no colour to be drawn, so the answer is the index already in the pixel.
    DWORD expected = c.expected < 0 ? BEFORE : static_cast<DWORD>(c.expected);

    // The match works by drawing the colour at the top left pixel and reading back the index
    // stored there, so the pixel has to be put back, and the lock and the context given up.
    EXPECT_EQ(DDMatchColor(titleSurface, c.colour), expected);

    EXPECT_EQ(SurfaceIndex(titleSurface, 0, 0), BEFORE);
    EXPECT_FALSE(testing_controls::SurfaceLocked(titleSurface));
    EXPECT_FALSE(testing_controls::SurfaceContextOut(titleSurface));
}

// The third colour is one step of blue away from entry 145 and not in the table, so it shows that
// the nearest entry is taken.
INSTANTIATE_TEST_SUITE_P(Colours, ColourMatch,
                         ::testing::Values(MatchCase{KEY_COLOUR, KEY_INDEX},
                                           MatchCase{RGB(7, 4, 48), TITLE_FILL_INDEX},
                                           MatchCase{RGB(21, 141, 92), KEY_INDEX},
                                           MatchCase{CLR_INVALID, -1}));

TEST_F(BitmapUtilities, MatchingWaitsOutABusyLockAndGivesNoColourWhenItCannotLock)
{
    testing_controls::SurfaceMemory(titleSurface)[0] = 9;
    // Three calls are refused as busy before one succeeds. None left over afterwards means that
    // the match kept trying.
    testing_controls::MakeSurfaceBusy(titleSurface, 3);
    EXPECT_EQ(DDMatchColor(titleSurface, KEY_COLOUR), KEY_INDEX);
    EXPECT_EQ(testing_controls::BusyCallsLeft(titleSurface), 0);

    // This error is not waited out: the match gives up and returns CLR_INVALID. The pixel must
    // still return to 9, and the failure stays in force for the key set below.
    testing_controls::FailOperation(testing_controls::FailurePoint::Lock, DDERR_SURFACEBUSY);
    EXPECT_EQ(DDMatchColor(titleSurface, KEY_COLOUR), CLR_INVALID);
    EXPECT_EQ(SurfaceIndex(titleSurface, 0, 0), 9);
    // The key then is that no-colour value.
    EXPECT_EQ(DDSetSourceKey(titleSurface, KEY_COLOUR), S_OK);
    EXPECT_EQ(testing_controls::SourceKey(titleSurface), CLR_INVALID);
}

TEST_F(BitmapUtilities, ASurfaceOfOnePixelIsMatchedWithoutReadingPastIt)
{
    IDirectDrawSurface7* tiny = MakeSurface(1, 1);
    // Pixel memory of exactly one byte, with the spare capacity given back, lets a memory checker
    // see a match that reads a whole DWORD from the surface.
    testing_controls::SurfaceMemory(tiny).assign(1, 42);
    testing_controls::SurfaceMemory(tiny).shrink_to_fit();
    // With no colour drawn, the one byte comes back alone, with nothing from beyond it in the
    // upper bits.
    EXPECT_EQ(DDMatchColor(tiny, CLR_INVALID), 42u);
    EXPECT_EQ(DDMatchColor(tiny, KEY_COLOUR), KEY_INDEX);
}

// A 4x4 bitmap of four 2x2 blocks, each an exact display colour.
class BitmapCopy : public BitmapUtilities {
protected:
    // In reading order: top left, top right, bottom left, bottom right.
    static constexpr BYTE BLOCKS[4] = {10, 20, 30, 40};

    void SetUp() override
    {
        // Has to come first, since the block colours are copied from the palette the set-up makes.
        BitmapUtilities::SetUp();
        std::vector<PALETTEENTRY> table(256, PALETTEENTRY{0, 0, 0, 0});
        for (BYTE block : BLOCKS) {
            // The display's own colours at the same indices, so that converting to the surface's
            // palette gives the index back unchanged. The other entries are black.
            table[block] = testing_controls::PaletteEntries(palette)[block];
        }
        std::vector<BYTE> pixels(16);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                // Pixel (3, 1) gives 0 * 2 + 1 = 1, index 20; pixel (0, 2) gives 1 * 2 + 0 = 2,
                // index 30.
                pixels[y * 4 + x] = BLOCKS[(y / 2) * 2 + x / 2];
            }
        }
        bitmap_bytes::Picture blocks{4, 4, 8, 40, 0, bitmap_bytes::ColoursOf(table), pixels};
        testing_controls::SetResources({{"BLOCKS", bitmap_bytes::Packed(blocks)}});
        // Loaded from the module's resources, as there is no LR_LOADFROMFILE; this is why
        // SetResources comes first.
        bitmap = static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr), "BLOCKS", IMAGE_BITMAP,
                                                 0, 0, LR_CREATEDIBSECTION));
        ASSERT_NE(bitmap, nullptr);
    }
    void TearDown() override
    {
        DeleteObject(bitmap);
        BitmapUtilities::TearDown();
    }

    // Block b covers the surface's quarter b.
    static void ExpectQuarters(const IDirectDrawSurface7* surface)
    {
        for (int y = 0; y < testing_controls::ShapeOf(surface).height; ++y) {
            for (int x = 0; x < testing_controls::ShapeOf(surface).width; ++x) {
                // Doubling before dividing finds the half without fractions. On a side of 12, x =
                // 5 gives 10 / 12 = 0 and x = 6 gives 12 / 12 = 1.
                int block = (2 * y / testing_controls::ShapeOf(surface).height) * 2 +
                            2 * x / testing_controls::ShapeOf(surface).width;
                ASSERT_EQ(SurfaceIndex(surface, x, y), BLOCKS[block]) << x << "," << y;
            }
        }
    }

    HBITMAP bitmap = nullptr;
};

TEST_F(BitmapCopy, StretchesOrShrinksTheWholeBitmapOverTheSurface)
{
    // From a 4x4 bitmap these sides shrink it by two, copy it as it is and stretch it by three.
    // The four zeros ask for the whole bitmap from its corner.
    for (int side : {2, 4, 12}) {
        IDirectDrawSurface7* surface = MakeSurface(side, side);
        EXPECT_EQ(DDCopyBitmap(surface, bitmap, 0, 0, 0, 0), S_OK);
        ExpectQuarters(surface);
    }
    EXPECT_EQ(testing_controls::LiveGdiObjects(), 1);  // the bitmap itself
}

TEST_F(BitmapCopy, RestoresALostSurfaceBeforeCopying)
{
    IDirectDrawSurface7* surface = MakeSurface(4, 4);
    // A lost surface cannot be drawn on until it is restored, so correct quarters and a cleared
    // flag together show that the restore came before the copy.
    testing_controls::SetSurfaceLost(surface, true);
    EXPECT_EQ(DDCopyBitmap(surface, bitmap, 0, 0, 0, 0), S_OK);
    EXPECT_FALSE(testing_controls::SurfaceLost(surface));
    ExpectQuarters(surface);
}

TEST_F(BitmapCopy, CopiesTheAreaAskedFor)
{
    IDirectDrawSurface7* surface = MakeSurface(3, 3);
    // The 2x2 area at (2, 2) is exactly the last block, so stretched over the 3x3 surface it gives
    // nine pixels of index 40.
    EXPECT_EQ(DDCopyBitmap(surface, bitmap, 2, 2, 2, 2), S_OK);
    EXPECT_EQ(headless::CountSurfaceIndex(surface, {0, 0, 3, 3}, BLOCKS[3]), 9);
}

TEST_F(BitmapCopy, RefusesWhatIsMissingAndDrawsNothingWithoutAContext)
{
    IDirectDrawSurface7* surface = MakeSurface(4, 4);
    EXPECT_EQ(DDCopyBitmap(nullptr, bitmap, 0, 0, 0, 0), E_FAIL);
    EXPECT_EQ(DDCopyBitmap(surface, nullptr, 0, 0, 0, 0), E_FAIL);

    // A refused surface context comes back to the caller as its own error code.
    testing_controls::FailOperation(testing_controls::FailurePoint::GetDC, DDERR_SURFACEBUSY);
    EXPECT_EQ(DDCopyBitmap(surface, bitmap, 0, 0, 0, 0), DDERR_SURFACEBUSY);
    // Cleared so that the next call gets its surface context and reaches the memory context step.
    testing_controls::ClearFailures();
    testing_controls::FailOperation(testing_controls::FailurePoint::CreateCompatibleDC, 0);
    // A failed memory context is reported by a debug line alone; the result is still S_OK, so a
    // caller cannot learn from it that nothing was drawn.
    EXPECT_EQ(DDCopyBitmap(surface, bitmap, 0, 0, 0, 0), S_OK);

    // The new surface holds index 0, which no block uses, so 16 zeros show that none of the calls
    // drew.
    EXPECT_EQ(headless::CountSurfaceIndex(surface, {0, 0, 4, 4}, 0), 16);
    EXPECT_EQ(LinesSinceSetup(), std::vector<std::string>{"createcompatible dc failed\n"});
    EXPECT_EQ(testing_controls::LiveGdiObjects(), 1);
}

TEST_F(BitmapCopy, RefreshReportsAMissingImageAndAFailedCopy)
{
    IDirectDrawSurface7* surface = MakeSurface(4, 4);
    // The two failures leave different traces: a missing image writes the null handle line and
    // returns E_FAIL, while a failed copy writes its own line and passes on the copy's error code.
    EXPECT_EQ(DDRefreshBitmap(surface, "NOSUCHBITMAP"), E_FAIL);
    testing_controls::FailOperation(testing_controls::FailurePoint::GetDC, DDERR_SURFACEBUSY);
    EXPECT_EQ(DDRefreshBitmap(surface, "BLOCKS"), DDERR_SURFACEBUSY);
    testing_controls::ClearFailures();
    EXPECT_EQ(DDRefreshBitmap(surface, "BLOCKS"), S_OK);
    ExpectQuarters(surface);
    EXPECT_EQ(LinesSinceSetup(),
              (std::vector<std::string>{"handle is null\n", "ddcopybitmap failed\n"}));
    // Refreshing loads its own copy of the bitmap and must delete it on failure too; the one left
    // is the fixture's.
    EXPECT_EQ(testing_controls::LiveGdiObjects(), 1);
}

TEST_F(BitmapCopy, LoadingMakesASurfaceOfTheBitmapsSizeOrNothingSilently)
{
    IDirectDrawSurface7* loaded = DDLoadBitmap(ddraw, "BLOCKS", 0, 0);
    ASSERT_NE(loaded, nullptr);
    // Handed to the fixture to release, as this surface did not come from MakeSurface.
    surfaces.push_back(loaded);
    EXPECT_EQ(testing_controls::ShapeOf(loaded).width, 4);
    EXPECT_EQ(testing_controls::ShapeOf(loaded).height, 4);
    ExpectQuarters(loaded);

    EXPECT_EQ(DDLoadBitmap(ddraw, "NOSUCHBITMAP", 0, 0), nullptr);
    // Fails after the bitmap has been loaded, so the count below also proves that the bitmap is
    // deleted on this path.
    testing_controls::FailOperation(testing_controls::FailurePoint::CreateSurface,
                                    DDERR_INVALIDPARAMS);
    EXPECT_EQ(DDLoadBitmap(ddraw, "BLOCKS", 0, 0), nullptr);
    // Unlike refreshing, loading writes no debug line when it fails; the null result is the only
    // sign, and a caller has to check it.
    EXPECT_TRUE(LinesSinceSetup().empty());
    EXPECT_EQ(testing_controls::LiveGdiObjects(), 1);
}
}  // namespace
