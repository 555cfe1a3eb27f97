// Taking the display at start-up, its fatal path step by step, and giving it back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/display.h"
#include "platform/headless/test_controls.h"
#include "tests/support/headless_game.h"

namespace {
using testing_controls::DebugLines;
using testing_controls::MessageBoxes;

// Runs the display start-up against the headless platform and checks what it leaves behind. A good
// start must yield the surfaces, keys and palette; a failed one must yield null globals, one
// message box and a destroyed window. The display objects live in globals that the tests read
// directly. Tests built on HeadlessGame find the set-up already done, while FailedSetup calls
// InitDirectDraw itself after arming a failure. The list below is the whole log of a good start in
// step order, so a failed start must log exactly a prefix of it.
const std::vector<std::string> SUCCESS_LINES = {
    "DirectDrawCreateEx OK\n", "SetCooperativeLevel OK\n",    "SetDisplayMode OK\n",
    "CreateSurface OK\n",      "GetAttachedSurface OK\n",     "DDLoadPalette OK\n",
    "SetPalette OK\n",         "DDLoadBitmap BackImage OK\n", "DDLoadBitmap Strings OK\n",
    "DDLoadBitmap Title OK\n", "DDLoadBitmap Char OK\n",
};
constexpr BYTE KEY_INDEX = 145;

// Reads the globals anew at each call, so a call after a release sees the nulls. The order is that
// of the loading steps, and the size table in the first test depends on it.
std::vector<IDirectDrawSurface7*> OffscreenSurfaces()
{
    return {backImageSurface, stringsSurface, titleSurface, charSurface};
}

// What the window saw of the display when it was destroyed.
struct AtDestroy {
    bool destroyed = false;
    // No real count is negative, so a zero here can only have been written by the window
    // procedure.
    int liveObjects = -1;
    std::size_t boxesShown = 0;
};
// The window procedure is a plain function with no access to the fixture, so it leaves its
// findings in this global. It outlives a test, which is why FailedSetup resets it.
AtDestroy atDestroy;

LRESULT ObservingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        // The counts are taken during WM_DESTROY itself, because once InitDirectDraw has returned
        // the order of release, box and destruction can no longer be seen.
        atDestroy = {true, testing_controls::LiveDirectDrawObjects(), MessageBoxes().size()};
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class DisplaySetup : public headless::HeadlessGame {};

TEST_F(DisplaySetup, TakesTheDisplayWithElevenLinesAndKeysTheThreeSheets)
{
    EXPECT_EQ(setupResult, S_OK);
    // Comparing the whole list also catches an extra, repeated or misplaced line.
    EXPECT_EQ(DebugLines(), SUCCESS_LINES);
    EXPECT_TRUE(MessageBoxes().empty());
    ASSERT_NE(backBuffer, nullptr);
    IDirectDrawSurface7* attached = nullptr;
    DDSCAPS2 caps{DDSCAPS_BACKBUFFER};
    ASSERT_EQ(primarySurface->GetAttachedSurface(&caps, &attached), S_OK);
    EXPECT_EQ(backBuffer, attached);
    EXPECT_EQ(testing_controls::AttachedPalette(primarySurface), palette);
    // Each sheet has its bitmap's size.
    const int sizes[4][2] = {{640, 640}, {600, 96}, {640, 480}, {288, 384}};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(OffscreenSurfaces()[i], nullptr);
        EXPECT_EQ(testing_controls::ShapeOf(OffscreenSurfaces()[i]).width, sizes[i][0]);
        EXPECT_EQ(testing_controls::ShapeOf(OffscreenSurfaces()[i]).height, sizes[i][1]);
    }
    // The back image is the one sheet that carries no key, so its pixels of that index are copied
    // like the others.
    EXPECT_FALSE(testing_controls::SourceKey(backImageSurface).has_value());
    for (IDirectDrawSurface7* sheet : {stringsSurface, titleSurface, charSurface}) {
        EXPECT_TRUE(testing_controls::SourceKey(sheet).has_value());
        EXPECT_EQ(testing_controls::SourceKey(sheet), KEY_INDEX);
    }
    // The key is an index, so the palette is checked as well: entry 145 must hold the colour 21,
    // 141, 91.
    EXPECT_EQ(testing_controls::PaletteEntries(palette)[KEY_INDEX].peRed, 21);
    EXPECT_EQ(testing_controls::PaletteEntries(palette)[KEY_INDEX].peGreen, 141);
    EXPECT_EQ(testing_controls::PaletteEntries(palette)[KEY_INDEX].peBlue, 91);
    // Loading made and freed its bitmaps and contexts.
    EXPECT_EQ(testing_controls::LiveGdiObjects(), 0);
}

TEST_F(DisplaySetup, ReleasesEverythingOnceAndLeavesTheBackBufferReference)
{
    // Kept only to compare the pointer's value later; it is not dereferenced after the release.
    IDirectDrawSurface7* chainBack = backBuffer;
    ReleaseDisplayObjects();
    EXPECT_EQ(testing_controls::LiveDirectDrawObjects(), 0);
    for (IDirectDrawSurface7* surface : OffscreenSurfaces()) {
        EXPECT_EQ(surface, nullptr);
    }
    EXPECT_EQ(ddraw, nullptr);
    EXPECT_EQ(primarySurface, nullptr);
    EXPECT_EQ(palette, nullptr);
    // The release nulls the other globals but leaves this one's value, although the surface has
    // gone with the primary's chain.
    EXPECT_EQ(backBuffer, chainBack);
    // A second call must find the nulls and release nothing again.
    ReleaseDisplayObjects();
    EXPECT_EQ(testing_controls::LiveDirectDrawObjects(), 0);
    // Its chain is gone: no later test may meet the reference.
    backBuffer = nullptr;
}

class UnkeyedSetup : public headless::HeadlessGame {
    void PrepareDisplay() override
    {
        // Armed in this hook because the set-up has already run when a test body starts. No count
        // of working calls is given, so all three keyed sheets are refused.
        testing_controls::FailOperation(testing_controls::FailurePoint::SetColorKey, E_FAIL);
    }
};

TEST_F(UnkeyedSetup, GoesOnWhenNoKeyCanBeSet)
{
    EXPECT_EQ(setupResult, S_OK);
    // A refused key changes neither the result nor the log: the same eleven lines appear.
    EXPECT_EQ(DebugLines(), SUCCESS_LINES);
    for (IDirectDrawSurface7* sheet : {stringsSurface, titleSurface, charSurface}) {
        EXPECT_FALSE(testing_controls::SourceKey(sheet).has_value());
    }
}

struct FailingStep {
    testing_controls::FailurePoint operation;
    HRESULT code;
    // How many calls of the operation still succeed first. CreateSurface with 2 lets the primary
    // and the back image through and fails at the strings sheet.
    int callsBefore;
    // Length of the prefix of SUCCESS_LINES that must have been logged, which is the number of
    // steps passed.
    std::size_t linesBefore;
    const char* boxText;
    // What InitDirectDraw must return: the operation's own code for a direct call, but E_FAIL when
    // the palette or a bitmap could not be loaded.
    HRESULT result;
};

// The bitmap steps fail through either of their two ways: no image, or no surface for it.
const FailingStep FAILING_STEPS[] = {
    {testing_controls::FailurePoint::DirectDrawCreateEx, DDERR_INVALIDPARAMS, 0, 0,
     "DirectDrawCreateEx FAILED", DDERR_INVALIDPARAMS},
    {testing_controls::FailurePoint::SetCooperativeLevel, DDERR_WRONGMODE, 0, 1,
     "SetCooperativeLevel FAILED", DDERR_WRONGMODE},
    {testing_controls::FailurePoint::SetDisplayMode, DDERR_UNSUPPORTEDMODE, 0, 2,
     "SetDisplayMode FAILED", DDERR_UNSUPPORTEDMODE},
    {testing_controls::FailurePoint::CreateSurface, DDERR_INVALIDPARAMS, 0, 3,
     "CreateSurface FAILED", DDERR_INVALIDPARAMS},
    {testing_controls::FailurePoint::GetAttachedSurface, DDERR_SURFACEBUSY, 0, 4,
     "GetAttachedSurface FAILED", DDERR_SURFACEBUSY},
    {testing_controls::FailurePoint::CreatePalette, DDERR_INVALIDPARAMS, 0, 5,
     "DDLoadPalette FAILED", E_FAIL},
    {testing_controls::FailurePoint::SetPalette, DDERR_NOPALETTEATTACHED, 0, 6, "SetPalette FAILED",
     DDERR_NOPALETTEATTACHED},
    {testing_controls::FailurePoint::LoadImageA, 0, 0, 7, "DDLoadBitmap BackImage FAILED", E_FAIL},
    {testing_controls::FailurePoint::CreateSurface, DDERR_INVALIDPARAMS, 2, 8,
     "DDLoadBitmap Strings FAILED", E_FAIL},
    {testing_controls::FailurePoint::LoadImageA, 0, 2, 9, "DDLoadBitmap Title FAILED", E_FAIL},
    {testing_controls::FailurePoint::CreateSurface, DDERR_INVALIDPARAMS, 4, 10,
     "DDLoadBitmap Char FAILED", E_FAIL},
};

// Not built on HeadlessGame, since the failure and the observing window procedure must be in place
// before the set-up runs.
class FailedSetup : public ::testing::TestWithParam<FailingStep> {
protected:
    void TearDown() override { headless::CloseGameWindow(window); }
    HWND window = nullptr;
};

TEST_P(FailedSetup, ReleasesWhatExistsShowsTheStepAndDestroysTheWindow)
{
    const FailingStep& step = GetParam();
    window = headless::OpenGameWindow(ObservingWindowProc);
    ASSERT_NE(window, nullptr);
    // Without this reset, the record of the previous step could satisfy the checks below.
    atDestroy = {};
    testing_controls::FailOperation(step.operation, step.code, step.callsBefore);

    EXPECT_EQ(InitDirectDraw(window), step.result);

    std::vector<std::string> linesBefore(SUCCESS_LINES.begin(),
                                         SUCCESS_LINES.begin() + step.linesBefore);
    EXPECT_EQ(DebugLines(), linesBefore);
    ASSERT_EQ(MessageBoxes().size(), 1u);
    EXPECT_EQ(MessageBoxes()[0].caption, "TORVAK");
    EXPECT_EQ(MessageBoxes()[0].text, step.boxText);
    EXPECT_EQ(MessageBoxes()[0].liveDirectDrawObjects, 0) << "released before the box";
    EXPECT_TRUE(atDestroy.destroyed);
    EXPECT_EQ(atDestroy.liveObjects, 0);
    // One box already shown and no live objects at WM_DESTROY fix the order: release, then box,
    // then window.
    EXPECT_EQ(atDestroy.boxesShown, 1u);
    EXPECT_EQ(testing_controls::LiveGdiObjects(), 0);
    EXPECT_EQ(ddraw, nullptr);
    EXPECT_EQ(primarySurface, nullptr);
    EXPECT_EQ(palette, nullptr);
    for (IDirectDrawSurface7* surface : OffscreenSurfaces()) {
        EXPECT_EQ(surface, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(EachStep, FailedSetup, ::testing::ValuesIn(FAILING_STEPS));

// The formatted text would be 302 characters long, 300 letters and then 42, so the cut at 127
// leaves letters only.
TEST(FatalReport, CutsTheMessageAt127CharactersAndPassesTheCodeOn)
{
    HWND window = headless::OpenGameWindow();
    ASSERT_NE(window, nullptr);
    std::string longText(300, 'x');
    EXPECT_EQ(ReportFatalError(window, DDERR_INVALIDMODE, "%s%d", longText.c_str(), 42),
              DDERR_INVALIDMODE);
    ASSERT_EQ(MessageBoxes().size(), 1u);
    EXPECT_EQ(MessageBoxes()[0].text, std::string(127, 'x'));
    // Destroying the window fails here because the report has already destroyed it.
    EXPECT_FALSE(DestroyWindow(window));
}
}  // namespace
