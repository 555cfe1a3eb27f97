// The drawing primitive, the flip and the recovery of lost surfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "display/blit.h"
#include "display/display.h"
#include "platform/headless/test_controls.h"
#include "tests/support/headless_game.h"

namespace {
using headless::CountSurfaceIndex;
using headless::SurfaceDigest;

constexpr RECT SCREEN = {0, 0, 640, 480};
constexpr RECT TITLE_LOGO = {0, 0, 640, 100};
constexpr RECT SHIP = {64, 0, 96, 32};
constexpr BYTE KEY_INDEX = 145;
// What the stand-in leaves in a surface it gave back.
constexpr BYTE RESTORED_GARBAGE = 0xCD;
constexpr BYTE SCRIBBLE = 3;
constexpr int SCREEN_PIXELS = 640 * 480;

class Blitting : public headless::HeadlessGame {
protected:
    void SetUp() override
    {
        HeadlessGame::SetUp();
        ASSERT_EQ(setupResult, S_OK);
        sheets = {backImageSurface, stringsSurface, titleSurface, charSurface};
        for (IDirectDrawSurface7* sheet : sheets) {
            artDigests.push_back(SurfaceDigest(sheet));
        }
        linesAfterSetup = testing_controls::DebugLines().size();
    }

    std::vector<std::string> LinesSinceSetup() const
    {
        const std::vector<std::string>& lines = testing_controls::DebugLines();
        return {lines.begin() + static_cast<std::ptrdiff_t>(linesAfterSetup), lines.end()};
    }

    bool HoldsArt(int sheet) const { return SurfaceDigest(sheets[sheet]) == artDigests[sheet]; }

    static void Scribble(IDirectDrawSurface7* surface)
    {
        std::ranges::fill(testing_controls::SurfaceMemory(surface), SCRIBBLE);
    }

    // The keyed title lettering as it lands on a back buffer that held `under`.
    void ExpectTitleOver(BYTE under) const
    {
        for (int y = TITLE_LOGO.top; y < TITLE_LOGO.bottom; ++y) {
            for (int x = 0; x < 640; ++x) {
                int art = headless::SurfaceIndex(titleSurface, x, y);
                int expected = art == KEY_INDEX ? under : art;
                ASSERT_EQ(headless::SurfaceIndex(backBuffer, x, y), expected) << x << "," << y;
            }
        }
    }

    // The back buffer at (toX, toY) holds the source's width x height block at (fromX, fromY).
    static void ExpectSameRegion(const IDirectDrawSurface7* source, int fromX, int fromY, int width,
                                 int height, int toX, int toY)
    {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                ASSERT_EQ(headless::SurfaceIndex(backBuffer, toX + x, toY + y),
                          headless::SurfaceIndex(source, fromX + x, fromY + y))
                    << x << "," << y;
            }
        }
    }

    std::vector<IDirectDrawSurface7*> sheets;
    std::vector<std::uint64_t> artDigests;
    std::size_t linesAfterSetup = 0;
};

TEST_F(Blitting, CopiesWithAndWithoutTheKey)
{
    std::ranges::fill(testing_controls::SurfaceMemory(backBuffer), BYTE{0});
    EXPECT_EQ(BlitWithRetry(backBuffer, 0, 0, titleSurface, TITLE_LOGO, DDBLTFAST_SRCCOLORKEY), 0);
    ExpectTitleOver(0);
    EXPECT_EQ(BlitWithRetry(backBuffer, 0, 0, backImageSurface, SCREEN, DDBLTFAST_NOCOLORKEY), 0);
    ExpectSameRegion(backImageSurface, 0, 0, 640, 480, 0, 0);
}

TEST_F(Blitting, WaitsOutABusyBackBuffer)
{
    testing_controls::MakeSurfaceBusy(backBuffer, 5);
    EXPECT_EQ(BlitWithRetry(backBuffer, 100, 200, charSurface, SHIP, DDBLTFAST_NOCOLORKEY), 0);
    EXPECT_EQ(testing_controls::BusyCallsLeft(backBuffer), 0);
    ExpectSameRegion(charSurface, 64, 0, 32, 32, 100, 200);
}

TEST_F(Blitting, PassesARefusedCopyOnUnclipped)
{
    Scribble(backBuffer);
    struct Refused {
        DWORD x;
        DWORD y;
        RECT source;
    };
    const Refused cases[] = {
        {609, 0, SHIP},             // one column past the right edge
        {0, 449, SHIP},             // one row past the bottom
        {0, 0, {270, 0, 290, 20}},  // past the sheet's right edge
        {0, 0, {-1, 0, 31, 32}},    // before the sheet's left edge
        {0xFFFFFFFF, 0, SHIP},      // a negative position seen unsigned
    };
    for (const Refused& refused : cases) {
        EXPECT_EQ(BlitWithRetry(backBuffer, refused.x, refused.y, charSurface, refused.source, 0),
                  DDERR_INVALIDRECT);
    }
    EXPECT_EQ(CountSurfaceIndex(backBuffer, SCREEN, SCRIBBLE), SCREEN_PIXELS);
}

TEST_F(Blitting, AfterALossRestoresAndReloadsEverySheetDrawingNothing)
{
    testing_controls::LoseAllSurfaces();

    EXPECT_EQ(BlitWithRetry(backBuffer, 0, 0, titleSurface, TITLE_LOGO, DDBLTFAST_SRCCOLORKEY), 0);

    EXPECT_EQ(CountSurfaceIndex(backBuffer, SCREEN, RESTORED_GARBAGE), SCREEN_PIXELS);
    for (int sheet = 0; sheet < 4; ++sheet) {
        EXPECT_FALSE(testing_controls::SurfaceLost(sheets[sheet]));
        EXPECT_TRUE(HoldsArt(sheet)) << sheet;
    }
    EXPECT_TRUE(LinesSinceSetup().empty());
    for (IDirectDrawSurface7* sheet : {stringsSurface, titleSurface, charSurface}) {
        EXPECT_EQ(testing_controls::SourceKey(sheet), KEY_INDEX);
    }
    EXPECT_EQ(testing_controls::AttachedPalette(primarySurface), palette);

    // The next blit draws, and its key still holds.
    EXPECT_EQ(BlitWithRetry(backBuffer, 0, 0, titleSurface, TITLE_LOGO, DDBLTFAST_SRCCOLORKEY), 0);
    ExpectTitleOver(RESTORED_GARBAGE);
}

// The loads that may still succeed go, in order, to the first sheets: the order shows.
class ReloadOrder : public Blitting, public ::testing::WithParamInterface<int> {};

TEST_P(ReloadOrder, IsBackImageStringsTitleChar)
{
    int loadsThatWork = GetParam();
    testing_controls::LoseAllSurfaces();
    testing_controls::FailOperation(testing_controls::FailurePoint::LoadImageA, 0, loadsThatWork);

    EXPECT_EQ(BlitWithRetry(backBuffer, 0, 0, charSurface, SHIP, DDBLTFAST_SRCCOLORKEY), 0);

    for (int sheet = 0; sheet < 4; ++sheet) {
        EXPECT_EQ(HoldsArt(sheet), sheet < loadsThatWork) << sheet;
    }
    std::vector<std::string> expected(static_cast<std::size_t>(4 - loadsThatWork),
                                      "handle is null\n");
    EXPECT_EQ(LinesSinceSetup(), expected);
}

INSTANTIATE_TEST_SUITE_P(LoadsThatWork, ReloadOrder, ::testing::Values(0, 1, 2, 3, 4));

// Either every restore fails, as when the program is not in front, or only the primary's, so
// that a sheet restored after it, or before it, would show.
class PrimaryFails : public Blitting, public ::testing::WithParamInterface<bool> {};

TEST_P(PrimaryFails, TheSheetsAreLeftAloneUntilItComesBack)
{
    bool everyRestoreFails = GetParam();
    testing_controls::LoseAllSurfaces();
    if (everyRestoreFails) {
        testing_controls::SetRestoreFails(true);
    } else {
        testing_controls::SetSurfaceRestoreFails(primarySurface, true);
    }

    EXPECT_EQ(BlitWithRetry(backBuffer, 0, 0, charSurface, SHIP, DDBLTFAST_SRCCOLORKEY),
              DDERR_WRONGMODE);

    for (int sheet = 0; sheet < 4; ++sheet) {
        EXPECT_TRUE(testing_controls::SurfaceLost(sheets[sheet])) << sheet;
        EXPECT_TRUE(HoldsArt(sheet)) << sheet;
    }
    EXPECT_TRUE(LinesSinceSetup().empty());

    // Back in front: the next blit recovers.
    testing_controls::SetRestoreFails(false);
    testing_controls::SetSurfaceRestoreFails(primarySurface, false);
    EXPECT_EQ(BlitWithRetry(backBuffer, 0, 0, charSurface, SHIP, DDBLTFAST_SRCCOLORKEY), 0);
    EXPECT_FALSE(testing_controls::SurfaceLost(charSurface));
    EXPECT_TRUE(HoldsArt(3));
}

INSTANTIATE_TEST_SUITE_P(EveryRestoreOrThePrimarysAlone, PrimaryFails,
                         ::testing::Values(true, false));

struct OneSheetStaysLost {
    int sheet;
    HRESULT result;
};

class OneSheetFails : public Blitting, public ::testing::WithParamInterface<OneSheetStaysLost> {};

// Only that sheet is lost; the others are scribbled on so their reload shows.
TEST_P(OneSheetFails, TheOthersAreStillReloadedAndCharDecides)
{
    const OneSheetStaysLost& lost = GetParam();
    for (int sheet = 0; sheet < 4; ++sheet) {
        Scribble(sheets[sheet]);
    }
    testing_controls::SetSurfaceLost(sheets[lost.sheet], true);
    testing_controls::SetRestoreFails(true);
    RECT corner = {0, 0, 8, 16};

    EXPECT_EQ(BlitWithRetry(backBuffer, 0, 0, sheets[lost.sheet], corner, 0), lost.result);

    for (int sheet = 0; sheet < 4; ++sheet) {
        bool failed = sheet == lost.sheet;
        EXPECT_EQ(testing_controls::SurfaceLost(sheets[sheet]), failed) << sheet;
        EXPECT_EQ(HoldsArt(sheet), !failed) << sheet;
    }
    EXPECT_TRUE(LinesSinceSetup().empty());
}

INSTANTIATE_TEST_SUITE_P(Sheets, OneSheetFails,
                         ::testing::Values(OneSheetStaysLost{1, S_OK},
                                           OneSheetStaysLost{3, DDERR_WRONGMODE}));

// Another program set its own display mode while this one was away: the surface named (-1 the
// primary) refuses to come back until the game's mode is set again.
class ModeChangedAt : public Blitting, public ::testing::WithParamInterface<int> {
protected:
    IDirectDrawSurface7* Refusing() const
    {
        return GetParam() < 0 ? primarySurface : sheets[GetParam()];
    }
};

TEST_P(ModeChangedAt, TheModeIsSetAgainOnceAndEverySheetComesBackQuietly)
{
    for (IDirectDrawSurface7* sheet : sheets) {
        Scribble(sheet);
    }
    testing_controls::LoseAllSurfaces();
    testing_controls::ChangeModeAway(Refusing());
    // Only one setting of the mode works: a second would be the fatal report.
    testing_controls::FailOperation(testing_controls::FailurePoint::SetDisplayMode,
                                    DDERR_UNSUPPORTEDMODE, 1);

    EXPECT_EQ(BlitWithRetry(backBuffer, 0, 0, charSurface, SHIP, DDBLTFAST_SRCCOLORKEY), 0);

    EXPECT_FALSE(testing_controls::SurfaceLost(primarySurface));
    for (int sheet = 0; sheet < 4; ++sheet) {
        EXPECT_FALSE(testing_controls::SurfaceLost(sheets[sheet])) << sheet;
        EXPECT_TRUE(HoldsArt(sheet)) << sheet;
    }
    EXPECT_TRUE(testing_controls::MessageBoxes().empty());
    EXPECT_TRUE(LinesSinceSetup().empty()) << "the set-up's line again";
}

INSTANTIATE_TEST_SUITE_P(PrimaryAndEachSheet, ModeChangedAt, ::testing::Values(-1, 0, 1, 2, 3));

// While another program holds the display, setting the game's mode would take it from that one.
TEST_F(Blitting, TheModeIsLeftAloneWhileTheProgramIsNotInFront)
{
    testing_controls::LoseAllSurfaces();
    testing_controls::ChangeModeAway(primarySurface);
    testing_controls::SetRestoreFails(true);
    testing_controls::FailOperation(testing_controls::FailurePoint::SetDisplayMode,
                                    DDERR_UNSUPPORTEDMODE, 1);

    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(BlitWithRetry(backBuffer, 0, 0, charSurface, SHIP, DDBLTFAST_SRCCOLORKEY),
                  DDERR_WRONGMODE);
        PresentFrame();
    }
    EXPECT_TRUE(testing_controls::MessageBoxes().empty());

    // Back in front: the one setting of the mode that works brings everything back.
    testing_controls::SetRestoreFails(false);
    EXPECT_EQ(BlitWithRetry(backBuffer, 0, 0, charSurface, SHIP, DDBLTFAST_SRCCOLORKEY), 0);
    EXPECT_FALSE(testing_controls::SurfaceLost(primarySurface));
    EXPECT_TRUE(testing_controls::MessageBoxes().empty());
}

TEST_F(Blitting, AFlipIntoAnotherModeSetsTheModeAgainAndTheNextFrameShows)
{
    testing_controls::SetSurfaceLost(primarySurface, true);
    testing_controls::ChangeModeAway(primarySurface);

    PresentFrame();
    EXPECT_EQ(testing_controls::FramesShown(), 0);
    EXPECT_FALSE(testing_controls::SurfaceLost(primarySurface));

    PresentFrame();
    EXPECT_EQ(testing_controls::FramesShown(), 1);
    EXPECT_TRUE(testing_controls::MessageBoxes().empty());
}

// The refusal at the primary or at a sheet, and a mode that cannot be set again: the set-up's
// fatal report, and no display object is touched after it.
TEST_P(ModeChangedAt, AModeThatCannotBeSetAgainIsTheSetUpsFatalReport)
{
    testing_controls::LoseAllSurfaces();
    testing_controls::ChangeModeAway(Refusing());
    testing_controls::FailOperation(testing_controls::FailurePoint::SetDisplayMode,
                                    DDERR_UNSUPPORTEDMODE);

    EXPECT_EQ(BlitWithRetry(backBuffer, 0, 0, charSurface, SHIP, DDBLTFAST_SRCCOLORKEY),
              DDERR_UNSUPPORTEDMODE);

    ASSERT_EQ(testing_controls::MessageBoxes().size(), 1u);
    EXPECT_EQ(testing_controls::MessageBoxes()[0].caption, "TORVAK");
    EXPECT_EQ(testing_controls::MessageBoxes()[0].text, "SetDisplayMode FAILED");
    EXPECT_EQ(testing_controls::MessageBoxes()[0].liveDirectDrawObjects, 0);
    EXPECT_EQ(ddraw, nullptr);
    EXPECT_TRUE(std::ranges::any_of(headless::ReceivedMessages(), [](const auto& received) {
        return received.message == WM_DESTROY;
    })) << "the window is still there";
    // The rest of the frame calls nothing on the released objects: a BltFast would answer this.
    testing_controls::FailOperation(testing_controls::FailurePoint::BltFast, DDERR_SURFACEBUSY);
    HRESULT later = BlitWithRetry(backBuffer, 0, 0, stringsSurface, SHIP, DDBLTFAST_SRCCOLORKEY);
    EXPECT_NE(later, S_OK);
    EXPECT_NE(later, DDERR_SURFACEBUSY);
    PresentFrame();
    EXPECT_EQ(testing_controls::FramesShown(), 0);
    EXPECT_EQ(testing_controls::MessageBoxes().size(), 1u);
}

TEST_F(Blitting, RestoreSurfacesGivesThePrimarysCodeFirst)
{
    testing_controls::FailOperation(testing_controls::FailurePoint::Restore, DDERR_SURFACEBUSY);
    EXPECT_EQ(RestoreSurfaces(), DDERR_SURFACEBUSY);
    testing_controls::ClearFailures();
    EXPECT_EQ(RestoreSurfaces(), S_OK);
}

TEST_F(Blitting, PresentShowsTheBackBufferAfterWaitingOutABusyPrimary)
{
    Scribble(backBuffer);
    testing_controls::MakeSurfaceBusy(primarySurface, 4);

    PresentFrame();

    EXPECT_EQ(testing_controls::FramesShown(), 1);
    EXPECT_EQ(testing_controls::BusyCallsLeft(primarySurface), 0);
    EXPECT_EQ(headless::CountShownIndex(SCREEN, SCRIBBLE), SCREEN_PIXELS);
}

TEST_F(Blitting, PresentAfterALossRestoresTheChainOnlyAndShowsNothing)
{
    testing_controls::LoseAllSurfaces();

    PresentFrame();

    EXPECT_EQ(testing_controls::FramesShown(), 0);
    EXPECT_FALSE(testing_controls::SurfaceLost(primarySurface));
    EXPECT_FALSE(testing_controls::SurfaceLost(backBuffer));
    for (IDirectDrawSurface7* sheet : sheets) {
        EXPECT_TRUE(testing_controls::SurfaceLost(sheet));
    }
    EXPECT_TRUE(LinesSinceSetup().empty());

    PresentFrame();
    EXPECT_EQ(testing_controls::FramesShown(), 1);
}

TEST_F(Blitting, PresentGivesUpOnOtherFailures)
{
    testing_controls::FailOperation(testing_controls::FailurePoint::Flip, DDERR_INVALIDPARAMS);
    PresentFrame();
    EXPECT_EQ(testing_controls::FramesShown(), 0);
}
}  // namespace
