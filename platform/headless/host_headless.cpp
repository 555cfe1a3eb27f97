// The headless host: no window system; keys, clock and calendar come from the test controls,
// which also make failures, lose surfaces and keep them busy, and what the program shows is
// captured for the tests to read. The test controls' bodies are here and in platform/headless/.
#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless/module_probes.h"
#include "platform/headless/test_controls.h"
#include "platform/host/host.h"
#include "platform/host/layout.h"
#include "platform/host/notice_line.h"
#include "platform/host/picture.h"
#include "platform/host/screenshot.h"
#include "platform/resource_table.h"
#include "platform/standin/gdi_objects.h"
#include "platform/standin/messages.h"
#include "platform/standin/surface.h"

namespace {
using host::FailurePoint;
using platform::Surface;
using platform::SurfaceOf;

// Answers the platform's host calls from variables at file scope, which the testing_controls
// functions set and read. The idle callback run by PumpEvents is where a test can move the clock,
// change keys or post messages while the program loops. A shown frame goes through PresentPicture,
// which notes it, draws it on the screen a test asked for and takes a wanted screenshot.
// MadeFailure tells whether an operation must fail, from counters and sets of surfaces. The state
// outlives a single test, so ResetPlatform has to run between tests that must not see each other's
// settings.
constexpr int KEY_COUNT = 256;

// One failure point's setting. With callsBefore at 2, two calls pass and the third fails, as does
// each later one until the setting is cleared or replaced.
struct MadeFailure {
    bool made = false;
    HRESULT code = S_OK;
    int callsBefore = 0;
};

std::array<MadeFailure, host::FAILURE_POINT_COUNT> madeFailures{};
// Busy answers still owed by surface. A stored count is above zero, since MakeSurfaceBusy and
// TakeBusyCall erase the entry otherwise.
std::map<const IDirectDrawSurface7*, int> busyCalls;
bool restoreFails = false;
// Single surfaces that refuse, beside restoreFails, which makes every surface refuse.
std::set<const IDirectDrawSurface7*> surfacesRefusingRestore;
std::set<const IDirectDrawSurface7*> surfacesInOtherMode;

std::vector<testing_controls::TestResource> testResources;
// Its entries point into the names and bytes held by testResources, so the two must be replaced
// and cleared together.
std::vector<platform::LinkedResource> testResourceTable;
bool testResourcesSet = false;

std::array<bool, KEY_COUNT> keysDown{};
std::function<void()> idleCallback;
// Zero or less means no limit. Idle turns and sleeps are each held against it by a count of their
// own.
int turnLimit = 0;
int idleTurns = 0;
std::uint32_t clockMilliseconds = 0;
std::int64_t calendarSeconds = 0;
bool pointerVisible = true;

std::vector<std::string> debugLines;
std::vector<testing_controls::MessageBoxRecord> messageBoxes;
std::vector<testing_controls::SleepRecord> sleeps;

// Borrowed from the last PresentPicture call, not copied: a test reading them later sees what that
// memory holds by then, and the memory must still exist.
const BYTE* shownPixels = nullptr;
int shownPitch = 0;
const PALETTEENTRY* shownPalette = nullptr;
int framesShown = 0;

// The screen a test asked for, drawn as the drawing hosts draw theirs.
struct Screen {
    // Zero until ShowOnScreen sets it, which makes PresentPicture skip the drawing.
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    layout::Place place = {};
    platform::PictureView view;
    notice_line::Line line;
};
Screen screen;

bool screenshotWanted = false;
std::string picturesFolder;
std::string screenshotRefusal;
std::vector<testing_controls::SavedPicture> savedPictures;

bool IsKeyCode(int virtualKey)
{
    return virtualKey >= 0 && virtualKey < KEY_COUNT;
}

// Counted outside the idle callback, so that a loop which no longer reaches it is stopped too.
void CountTowardsTheLimit(int count)
{
    // The count passed in already includes the current call: with a limit of 3, three calls go
    // through and the fourth throws.
    if (turnLimit > 0 && count > turnLimit) {
        throw testing_controls::TurnLimitReached{};
    }
}

void ResetHost()
{
    keysDown.fill(false);
    idleCallback = nullptr;
    turnLimit = 0;
    idleTurns = 0;
    clockMilliseconds = 0;
    calendarSeconds = 0;
    pointerVisible = true;
    debugLines.clear();
    messageBoxes.clear();
    sleeps.clear();
    shownPixels = nullptr;
    shownPitch = 0;
    shownPalette = nullptr;
    framesShown = 0;
    screen = Screen{};
    screenshotWanted = false;
    picturesFolder.clear();
    screenshotRefusal.clear();
    savedPictures.clear();
}

void DrawOnScreen(const platform::Picture& picture, const PALETTEENTRY* palette)
{
    // The placement is worked out again only when the picture's size differs from the one the view
    // holds, so frames of one size share it.
    if (picture.width != screen.view.pictureWidth || picture.height != screen.view.pictureHeight) {
        screen.place =
            layout::PlacePicture(screen.width, screen.height, picture.width, picture.height);
        platform::SizePictureView(screen.view, picture.width, picture.height, screen.place.width,
                                  screen.place.height);
    }
    // Pixels lie row after row: a place at x 10, y 20 on a screen 640 wide starts at index 20 *
    // 640 + 10 = 12810.
    std::uint32_t* origin = screen.pixels.data() +
                            static_cast<std::ptrdiff_t>(screen.place.y) * screen.width +
                            screen.place.x;
    // The row step is passed in bytes, so a screen 640 pixels wide gives 2560.
    notice_line::DrawPictureAndLine(screen.view, screen.line, picture, palette, origin,
                                    screen.width * static_cast<int>(sizeof(std::uint32_t)),
                                    clockMilliseconds);
}

// The writer of the tests: a new name is free unless a picture kept has it.
screenshot::WriteResult KeepPicture(const std::string& path, const platform::Picture& picture,
                                    const PALETTEENTRY*)
{
    // The refusal is tested before the name, so while a reason is set even a taken name gives
    // Failed.
    if (!screenshotRefusal.empty()) {
        return {screenshot::Outcome::Failed, screenshotRefusal};
    }
    for (const testing_controls::SavedPicture& saved : savedPictures) {
        if (saved.path == path) {
            return {screenshot::Outcome::NameTaken, {}};
        }
    }
    testing_controls::SavedPicture kept{path, picture.width, picture.height, {}};
    // Rows are copied without the padding of the pitch, so pixel (x, y) of the kept picture is at
    // y * width + x. The copy stays as it was when the program draws over its surface.
    for (int y = 0; y < picture.height; ++y) {
        const BYTE* row = picture.pixels + static_cast<std::ptrdiff_t>(y) * picture.pitch;
        kept.pixels.insert(kept.pixels.end(), row, row + picture.width);
    }
    savedPictures.push_back(std::move(kept));
    return {screenshot::Outcome::Saved, {}};
}

// Goes further than ClearFailures: busy counts, refused restores and foreign modes go too, and
// surfaces still alive are no longer lost.
void ResetFailures()
{
    madeFailures.fill(MadeFailure{});
    busyCalls.clear();
    restoreFails = false;
    surfacesRefusingRestore.clear();
    surfacesInOtherMode.clear();
    for (Surface* surface : platform::liveSurfaces) {
        surface->lost = false;
    }
}

void ResetResources()
{
    testResources.clear();
    testResourceTable.clear();
    testResourcesSet = false;
}

// One busy answer used up, if the test left any. A surface is forgotten once it has given them
// all, so that another made later at the same address starts idle.
bool TakeBusyCall(const IDirectDrawSurface7* surface)
{
    auto found = busyCalls.find(surface);
    if (found == busyCalls.end()) {
        return false;
    }
    // A count of 2 drops to 1 on the first call and to 0 on the second, which erases it; both
    // answer busy, and the third call finds nothing.
    if (--found->second <= 0) {
        busyCalls.erase(found);
    }
    return true;
}

bool TakeMadeFailure(FailurePoint point, HRESULT* code)
{
    MadeFailure& failure = madeFailures[static_cast<std::size_t>(point)];
    if (!failure.made) {
        return false;
    }
    // A call that passes uses up one of the calls allowed before the failure, so merely asking
    // changes the state.
    if (failure.callsBefore > 0) {
        --failure.callsBefore;
        return false;
    }
    if (code != nullptr) {
        *code = failure.code;
    }
    return true;
}
}  // namespace

namespace host {
// The surface matters only to the points kept by surface: busy, mode set by another and not in
// front. Those write the code without a null test, so they need a valid pointer; the other points
// accept null.
bool MadeFailure(FailurePoint point, const IDirectDrawSurface7* surface, HRESULT* code)
{
    switch (point) {
        case FailurePoint::SurfaceBusy:
            if (!TakeBusyCall(surface)) {
                return false;
            }
            *code = DDERR_WASSTILLDRAWING;
            return true;
        case FailurePoint::ModeSetByAnother:
            if (!surfacesInOtherMode.contains(surface)) {
                return false;
            }
            *code = DDERR_WRONGMODE;
            return true;
        case FailurePoint::SetDisplayMode:
            // A mode change made to fail leaves the surfaces in the other mode, as the set is
            // emptied only when the change goes through.
            if (TakeMadeFailure(point, code)) {
                return true;
            }
            // The program's mode again: no surface is held to another's any more.
            surfacesInOtherMode.clear();
            return false;
        case FailurePoint::NotInFront:
            if (!restoreFails && !surfacesRefusingRestore.contains(surface)) {
                return false;
            }
            *code = DDERR_WRONGMODE;
            return true;
        default:
            return TakeMadeFailure(point, code);
    }
}

std::span<const platform::LinkedResource> ModuleResources()
{
    // The flag decides, not the table's size, so a test that sets an empty list gets a module with
    // no resources.
    if (testResourcesSet) {
        return testResourceTable;
    }
    return {platform::LINKED_RESOURCES, platform::LINKED_RESOURCE_COUNT};
}

bool OpenWindow(const char*, int, int)
{
    return true;
}

void ShowWindow() {}

void DestroyWindow() {}

void PumpEvents()
{
    // Counted before the callback runs, so the turn that passes the limit throws without calling
    // it.
    CountTowardsTheLimit(++idleTurns);
    // A copy, so that the callback may replace or clear itself while it runs.
    std::function<void()> callback = idleCallback;
    if (callback) {
        callback();
    }
}

bool IsKeyDown(int virtualKey)
{
    // The range test must come first, as it keeps a code outside 0 to 255 from indexing the array;
    // such a key reads as up.
    return IsKeyCode(virtualKey) && keysDown[virtualKey];
}

void ShowPointer(bool visible)
{
    pointerVisible = visible;
}

std::uint32_t Milliseconds()
{
    return clockMilliseconds;
}

// Tests move the clock themselves; waiting here would only slow them.
void SleepMilliseconds(std::uint32_t milliseconds)
{
    // The frame count is stored with the wait, so a test can tell between which frames the program
    // slept. The record is added before the limit is tested, so the wait that throws is in the
    // list as well.
    sleeps.push_back({milliseconds, framesShown});
    CountTowardsTheLimit(static_cast<int>(sleeps.size()));
}

std::int64_t CalendarSeconds()
{
    return calendarSeconds;
}

void WriteDebugText(const char* text)
{
    debugLines.emplace_back(text);
}

void ShowMessageBox(const char* caption, const char* text)
{
    // The live objects are counted at this moment, which shows what the program had released
    // before the box appeared.
    messageBoxes.push_back({caption, text, testing_controls::LiveDirectDrawObjects()});
}

void PresentPicture(const BYTE* pixels, int width, int height, int pitch,
                    const PALETTEENTRY* palette, const RowSource* rowSources)
{
    shownPixels = pixels;
    shownPitch = pitch;
    shownPalette = palette;
    ++framesShown;
    const platform::Picture picture = {pixels, width, height, pitch, rowSources};
    // The screen is drawn before the screenshot is taken, so the report's line can appear on it
    // from the next picture on.
    if (screen.width > 0) {
        DrawOnScreen(picture, palette);
    }
    if (screenshotWanted) {
        // Cleared before saving, so one press gives one attempt, even if that attempt is refused.
        screenshotWanted = false;
        const screenshot::Report report =
            screenshot::SaveAt(picturesFolder, static_cast<std::time_t>(calendarSeconds), picture,
                               palette, KeepPicture);
        notice_line::ShowReport(screen.line, report, clockMilliseconds);
    }
}
}  // namespace host

namespace testing_controls {
// Surfaces and other objects still alive are not released here; the surfaces just lose their lost
// mark.
void ResetPlatform()
{
    platform::ResetMessages();
    platform::CloseFiles();
    ResetFailures();
    ResetResources();
    ResetHost();
}

void PostHostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    platform::QueueHostMessage(message, wParam, lParam);
}

void SetKeyDown(int virtualKey, bool down)
{
    if (IsKeyCode(virtualKey)) {
        keysDown[virtualKey] = down;
    }
}

void SetIdleCallback(std::function<void()> callback)
{
    idleCallback = std::move(callback);
}

void SetTurnLimit(int turns)
{
    turnLimit = turns;
}

void SetClock(std::uint32_t milliseconds)
{
    clockMilliseconds = milliseconds;
}

// Unsigned arithmetic: the clock wraps at 2^32 as the real one does.
void AdvanceClock(std::uint32_t milliseconds)
{
    clockMilliseconds += milliseconds;
}

void SetCalendarSeconds(std::int64_t seconds)
{
    calendarSeconds = seconds;
}

const std::vector<std::string>& DebugLines()
{
    return debugLines;
}

const std::vector<MessageBoxRecord>& MessageBoxes()
{
    return messageBoxes;
}

const std::vector<SleepRecord>& Sleeps()
{
    return sleeps;
}

const BYTE* ShownPixels()
{
    return shownPixels;
}

int ShownPitch()
{
    return shownPitch;
}

const PALETTEENTRY* ShownPalette()
{
    return shownPalette;
}

int FramesShown()
{
    return framesShown;
}

bool PointerVisible()
{
    return pointerVisible;
}

// Starts from a new Screen, so the placement, view and notice line of an earlier one are gone, and
// every pixel is 0.
void ShowOnScreen(int width, int height)
{
    screen = Screen{};
    screen.width = width;
    screen.height = height;
    screen.pixels.assign(static_cast<std::size_t>(width) * height, 0);
}

const std::vector<std::uint32_t>& ScreenPixels()
{
    return screen.pixels;
}

void PressPrintScreen()
{
    screenshotWanted = true;
}

void SetPicturesFolder(const std::string& folder)
{
    picturesFolder = folder;
}

void RefuseScreenshots(const std::string& reason)
{
    screenshotRefusal = reason;
}

const std::vector<SavedPicture>& SavedPictures()
{
    return savedPictures;
}

// Replaces any earlier setting for the point, with its count starting afresh. Busy surfaces,
// foreign modes and refused restores have their own controls, and MadeFailure does not look at
// this table for them.
void FailOperation(FailurePoint operation, HRESULT code, int callsBefore)
{
    madeFailures[static_cast<std::size_t>(operation)] = {true, code, callsBefore};
}

void ClearFailures()
{
    madeFailures.fill(MadeFailure{});
}

void LoseAllSurfaces()
{
    for (Surface* surface : platform::liveSurfaces) {
        surface->lost = true;
    }
}

void SetSurfaceLost(IDirectDrawSurface7* surface, bool lost)
{
    SurfaceOf(*surface).lost = lost;
}

bool SurfaceLost(const IDirectDrawSurface7* surface)
{
    return SurfaceOf(*surface).lost;
}

void SetRestoreFails(bool fails)
{
    restoreFails = fails;
}

void SetSurfaceRestoreFails(IDirectDrawSurface7* surface, bool fails)
{
    if (fails) {
        surfacesRefusingRestore.insert(surface);
    } else {
        surfacesRefusingRestore.erase(surface);
    }
}

// Lasts until a SetDisplayMode that is not made to fail, or until ResetFailures.
void ChangeModeAway(IDirectDrawSurface7* surface)
{
    surfacesInOtherMode.insert(surface);
}

void MakeSurfaceBusy(IDirectDrawSurface7* surface, int calls)
{
    // Sets the count rather than adding to it; zero or less ends the busy state at once.
    if (calls > 0) {
        busyCalls[surface] = calls;
    } else {
        busyCalls.erase(surface);
    }
}

int BusyCallsLeft(const IDirectDrawSurface7* surface)
{
    auto found = busyCalls.find(surface);
    return found == busyCalls.end() ? 0 : found->second;
}

std::vector<BYTE>& SurfaceMemory(IDirectDrawSurface7* surface)
{
    // The caller may write through the returned reference, so the row sources are dropped first.
    // The const overload, which cannot change the pixels, leaves them alone.
    platform::ForgetRowSources(SurfaceOf(*surface));
    return SurfaceOf(*surface).pixels;
}

const std::vector<BYTE>& SurfaceMemory(const IDirectDrawSurface7* surface)
{
    return SurfaceOf(*surface).pixels;
}

SurfaceShape ShapeOf(const IDirectDrawSurface7* surface)
{
    const Surface& shaped = SurfaceOf(*surface);
    return {shaped.width, shaped.height, shaped.pitch};
}

std::optional<DWORD> SourceKey(const IDirectDrawSurface7* surface)
{
    const Surface& keyed = SurfaceOf(*surface);
    return keyed.hasSourceKey ? std::optional<DWORD>(keyed.sourceKey) : std::nullopt;
}

bool SurfaceLocked(const IDirectDrawSurface7* surface)
{
    return SurfaceOf(*surface).locked;
}

bool SurfaceContextOut(const IDirectDrawSurface7* surface)
{
    return SurfaceOf(*surface).openContext != nullptr;
}

const IDirectDrawPalette* AttachedPalette(const IDirectDrawSurface7* surface)
{
    return SurfaceOf(*surface).palette;
}

const PALETTEENTRY* PaletteEntries(const IDirectDrawPalette* palette)
{
    return platform::PaletteOf(*palette).entries;
}

void SetResources(std::vector<TestResource> resources)
{
    // The resources must be in their final place before the table is built, because its entries
    // keep pointers to their names and bytes.
    testResources = std::move(resources);
    testResourceTable.clear();
    for (const TestResource& resource : testResources) {
        const BYTE* data = resource.data.data();
        // The second pointer is one past the last byte: 3 bytes of data give data and data + 3.
        testResourceTable.push_back({resource.name.c_str(), data, data + resource.data.size()});
    }
    testResourcesSet = true;
}
}  // namespace testing_controls
