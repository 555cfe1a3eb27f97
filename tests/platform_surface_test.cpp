// The DirectDraw objects on the headless host: set-up calls, blits, fills, flips, locks, device
// contexts, lost and busy surfaces, made failures and what is left alive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/ddraw.h"
#include "platform/gdi.h"
#include "platform/headless/picture_reference.h"
#include "platform/headless/test_controls.h"
#include "platform/standin/gdi_objects.h"
#include "platform/user.h"

namespace {
// The colour key of the sprite and of both row-test sources. MakeSprite's other pixels run from 21
// to 43, so none of them is mistaken for it.
constexpr BYTE KEY = 7;
// Lies outside MakeSprite's values (7 and 21 to 43), so a byte still holding it was not written by
// a blit from the sprite.
constexpr BYTE DEST_BACKGROUND = 0xEE;
// Has the top bit set, so it counts as a failed HRESULT, and it differs from the DDERR codes
// expected in these tests. Getting it back shows that the injected failure came through unchanged.
constexpr HRESULT MADE_FAILURE = static_cast<HRESULT>(0x80001234u);

// Asks for a front buffer with one back buffer. dwFlags names the fields that count, so
// dwBackBufferCount is read because DDSD_BACKBUFFERCOUNT is set; width and height are left out,
// since a primary takes the display mode's.
DDSURFACEDESC2 PrimaryDescription()
{
    DDSURFACEDESC2 description{};
    description.dwSize = sizeof description;
    description.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    description.dwBackBufferCount = 1;
    description.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    return description;
}

// Width and height are passed on unchecked, so tests can use it to ask for sizes that must be
// refused.
DDSURFACEDESC2 OffscreenDescription(DWORD width, DWORD height)
{
    DDSURFACEDESC2 description{};
    description.dwSize = sizeof description;
    description.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    description.dwWidth = width;
    description.dwHeight = height;
    description.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    return description;
}

// The colour is kept as the full 32 bits; cutting it down to a pixel is left to Blt. dwSize must
// be right, since Blt refuses a structure of another size.
DDBLTFX FillEffects(DWORD colour)
{
    DDBLTFX effects{};
    effects.dwSize = sizeof effects;
    effects.dwFillColor = colour;
    return effects;
}

// The set-up the game makes, through the same calls: window, DirectDraw object, mode, flip
// chain and an attached palette whose entry i is (i, 255 - i, i / 2).
class SurfaceTest : public ::testing::Test {
protected:
    // The order matters: the cooperative level needs the window, the primary takes its size from
    // the mode, and the palette needs the primary to attach to. A failed ASSERT here makes the
    // test framework skip the test body but still run TearDown.
    void SetUp() override
    {
        testing_controls::ResetPlatform();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "TORVAK";
        ASSERT_NE(RegisterClassA(&windowClass), 0);
        window = CreateWindowExA(WS_EX_TOPMOST, "TORVAK", "TORVAK", WS_OVERLAPPEDWINDOW, 0, 0, 640,
                                 480, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);

        // DirectDrawCreateEx hands its object back through a void pointer, so it goes into a local
        // first and is then cast to the interface asked for.
        void* object = nullptr;
        ASSERT_EQ(DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr), S_OK);
        ddraw = static_cast<IDirectDraw7*>(object);
        ASSERT_EQ(ddraw->SetCooperativeLevel(
                      window, DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE),
                  S_OK);
        ASSERT_EQ(ddraw->SetDisplayMode(640, 480, 8, 0, 0), S_OK);
        DDSURFACEDESC2 description = PrimaryDescription();
        ASSERT_EQ(ddraw->CreateSurface(&description, &primary, nullptr), S_OK);
        // The back buffer is made with the primary and is looked up, not created. The fixture
        // never releases it on its own: it goes when the primary does.
        DDSCAPS2 caps{DDSCAPS_BACKBUFFER};
        ASSERT_EQ(primary->GetAttachedSurface(&caps, &back), S_OK);
        for (int i = 0; i < 256; ++i) {
            // Red equals the index, so no two entries are alike. Entry 34, for example, is (34,
            // 221, 17).
            entries[i] = PALETTEENTRY{static_cast<BYTE>(i), static_cast<BYTE>(255 - i),
                                      static_cast<BYTE>(i / 2), 0};
        }
        ASSERT_EQ(ddraw->CreatePalette(DDPCAPS_8BIT, entries, &palette, nullptr), S_OK);
        ASSERT_EQ(primary->SetPalette(palette), S_OK);
    }

    // Releases what the fixture holds and then checks that nothing is left alive, so each test is
    // a leak test too. A test that releases an offscreen surface or the palette itself must first
    // take it out of these members, or it would be released twice.
    void TearDown() override
    {
        for (IDirectDrawSurface7* surface : offscreen) {
            surface->Release();
        }
        if (primary != nullptr) {
            primary->Release();
        }
        if (palette != nullptr) {
            palette->Release();
        }
        ddraw->Release();
        // Counted before the reset below, which could otherwise hide a leak.
        EXPECT_EQ(testing_controls::LiveDirectDrawObjects(), 0);
        EXPECT_EQ(testing_controls::LiveGdiObjects(), 0);
        testing_controls::ResetPlatform();
    }

    // The fixture keeps ownership: the surface goes into the offscreen list and TearDown releases
    // it, so callers must not. EXPECT is used because ASSERT cannot be used in a function that
    // returns a value.
    IDirectDrawSurface7* MakeOffscreen(DWORD width, DWORD height)
    {
        DDSURFACEDESC2 description = OffscreenDescription(width, height);
        IDirectDrawSurface7* surface = nullptr;
        EXPECT_EQ(ddraw->CreateSurface(&description, &surface, nullptr), S_OK);
        offscreen.push_back(surface);
        return surface;
    }

    // A 5 x 3 sprite, its rows padded to 8 bytes: value 10 * row + column, with the key at the
    // four corners.
    IDirectDrawSurface7* MakeSprite()
    {
        IDirectDrawSurface7* sprite = MakeOffscreen(5, 3);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                bool corner = (x == 0 || x == 4) && (y == 0 || y == 2);
                // Written straight into the surface's memory, without a lock. With a pitch of 8,
                // column 3 of row 2 is byte 19 and gets 10 * 2 + 3 + 20 = 43.
                testing_controls::SurfaceMemory(
                    sprite)[y * testing_controls::ShapeOf(sprite).pitch + x] =
                    corner ? KEY : static_cast<BYTE>(10 * y + x + 20);
            }
        }
        // A key is a range from low to high; equal ends make it a single value.
        DDCOLORKEY key{KEY, KEY};
        EXPECT_EQ(sprite->SetColorKey(DDCKEY_SRCBLT, &key), S_OK);
        return sprite;
    }

    HWND window = nullptr;
    IDirectDraw7* ddraw = nullptr;
    IDirectDrawSurface7* primary = nullptr;
    // Borrowed from the primary's flip chain; valid for as long as the primary is.
    IDirectDrawSurface7* back = nullptr;
    IDirectDrawPalette* palette = nullptr;
    // Kept after the palette is made, since the row tests convert the expected screen picture with
    // the same entries.
    PALETTEENTRY entries[256] = {};
    // Surfaces that TearDown will release. A test that releases one itself has to remove it from
    // here.
    std::vector<IDirectDrawSurface7*> offscreen;
};

TEST_F(SurfaceTest, SetUpCallsRefuseWhatTheGameNeverAsks)
{
    EXPECT_EQ(ddraw->SetCooperativeLevel(nullptr, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE),
              DDERR_INVALIDPARAMS);
    EXPECT_EQ(ddraw->SetDisplayMode(800, 600, 8, 0, 0), DDERR_INVALIDMODE);
    EXPECT_EQ(ddraw->SetDisplayMode(640, 480, 16, 0, 0), DDERR_INVALIDMODE);

    DDSURFACEDESC2 wrongSize = OffscreenDescription(8, 8);
    // One field is spoilt in each description, so each refusal has a single cause.
    wrongSize.dwSize = 100;
    DDSURFACEDESC2 noWidth = OffscreenDescription(8, 8);
    // dwWidth still holds 8, but without DDSD_WIDTH the field does not count as given.
    noWidth.dwFlags = DDSD_CAPS | DDSD_HEIGHT;
    DDSURFACEDESC2 twoBackBuffers = PrimaryDescription();
    twoBackBuffers.dwBackBufferCount = 2;
    for (DDSURFACEDESC2* description : {&wrongSize, &noWidth, &twoBackBuffers}) {
        // Starts out holding a real surface, so the null check below proves that the refused call
        // cleared it.
        IDirectDrawSurface7* surface = back;
        EXPECT_EQ(ddraw->CreateSurface(description, &surface, nullptr), DDERR_INVALIDPARAMS);
        EXPECT_EQ(surface, nullptr);
    }

    PALETTEENTRY some[256] = {};
    IDirectDrawPalette* other = palette;
    // The caps are 0 where SetUp passes DDPCAPS_8BIT; an 8-bit palette has to be asked for by its
    // flag.
    EXPECT_EQ(ddraw->CreatePalette(0, some, &other, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(other, nullptr);

    DDSCAPS2 caps{DDSCAPS_BACKBUFFER};
    IDirectDrawSurface7* attached = primary;
    // The chain is followed from the primary; the back buffer has no back buffer of its own to
    // give.
    EXPECT_EQ(back->GetAttachedSurface(&caps, &attached), DDERR_INVALIDPARAMS);
    EXPECT_EQ(attached, nullptr);
}

TEST_F(SurfaceTest, OffscreenSurfacesTakeOneTo16384PixelsASide)
{
    struct SizeCase {
        DWORD width;
        DWORD height;
        bool made;
    };
    // Each limit is tried on one side with the other side at 1, which keeps the surfaces small:
    // the largest made has 16384 pixels.
    const SizeCase cases[] = {
        {1, 1, true},  {16384, 1, true},  {1, 16384, true},  {0, 1, false},
        {1, 0, false}, {16385, 1, false}, {1, 16385, false},
    };
    for (const SizeCase& size : cases) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        DDSURFACEDESC2 description = OffscreenDescription(size.width, size.height);
        IDirectDrawSurface7* surface = back;
        ASSERT_EQ(ddraw->CreateSurface(&description, &surface, nullptr),
                  size.made ? S_OK : DDERR_INVALIDPARAMS);
        if (!size.made) {
            EXPECT_EQ(surface, nullptr);
            continue;
        }
        DDSURFACEDESC2 made{};
        // The caller fills in dwSize before the call, since GetSurfaceDesc refuses a structure of
        // the wrong size.
        made.dwSize = sizeof made;
        EXPECT_EQ(surface->GetSurfaceDesc(&made), S_OK);
        EXPECT_EQ(made.dwWidth, size.width);
        EXPECT_EQ(made.dwHeight, size.height);
        // Created here without MakeOffscreen, so it is not in the offscreen list and must be
        // released by hand.
        surface->Release();
    }
}

// One BltFast call onto a 7 x 6 destination from the 5 x 3 sprite. The expected result also
// decides whether the test models a copy or wants the destination untouched.
struct BltCase {
    const char* name;
    RECT rect;
    // Unsigned, as BltFast takes it. An x of 0xFFFFFFFE plus a width of 5 wraps to 3, which would
    // pass a right-edge check done in 32 bits although the start lies far outside.
    DWORD x;
    DWORD y;
    DWORD flags;
    HRESULT expected;
};

// Both surfaces have rows padded past their width, so a row stepped by the width shows.
TEST_F(SurfaceTest, BltFastCopiesUnclippedOrRefusesAndCopiesNothing)
{
    const BltCase cases[] = {
        {"whole sprite, no key", {0, 0, 5, 3}, 2, 1, DDBLTFAST_NOCOLORKEY, S_OK},
        {"whole sprite, keyed", {0, 0, 5, 3}, 2, 1, DDBLTFAST_SRCCOLORKEY, S_OK},
        {"inner part to the far corner", {1, 1, 3, 3}, 5, 4, DDBLTFAST_SRCCOLORKEY, S_OK},
        {"source past the right edge", {2, 0, 6, 3}, 0, 0, 0, DDERR_INVALIDRECT},
        {"source above the top", {0, -1, 4, 2}, 0, 0, 0, DDERR_INVALIDRECT},
        {"empty source", {2, 0, 2, 3}, 0, 0, 0, DDERR_INVALIDRECT},
        {"inverted source", {3, 0, 1, 3}, 0, 0, 0, DDERR_INVALIDRECT},
        {"one column over the right edge", {0, 0, 5, 3}, 3, 0, 0, DDERR_INVALIDRECT},
        {"one row over the bottom", {0, 0, 5, 3}, 0, 4, DDBLTFAST_SRCCOLORKEY, DDERR_INVALIDRECT},
        {"x that wraps in 32 bits", {0, 0, 5, 3}, 0xFFFFFFFEu, 0, 0, DDERR_INVALIDRECT},
    };
    IDirectDrawSurface7* sprite = MakeSprite();
    IDirectDrawSurface7* dest = MakeOffscreen(7, 6);
    // Widths of 5 and 7 both give rows of 8 bytes. If either pitch equalled its width, a step by
    // the wrong one would go unnoticed.
    ASSERT_EQ(testing_controls::ShapeOf(sprite).pitch, 8);
    ASSERT_EQ(testing_controls::ShapeOf(dest).pitch, 8);
    for (const BltCase& blt : cases) {
        SCOPED_TRACE(blt.name);
        // Every case starts from a plain background, padding included, so nothing from the case
        // before can pass for a copy.
        std::ranges::fill(testing_controls::SurfaceMemory(dest), DEST_BACKGROUND);
        RECT rect = blt.rect;
        ASSERT_EQ(dest->BltFast(blt.x, blt.y, sprite, &rect, blt.flags), blt.expected);

        // Covers the surface's whole memory, so the comparison also catches a stray write into the
        // padding. For a refused blit it stays all background.
        std::vector<BYTE> expected(testing_controls::SurfaceMemory(dest).size(), DEST_BACKGROUND);
        if (blt.expected == S_OK) {
            for (LONG sy = rect.top; sy < rect.bottom; ++sy) {
                for (LONG sx = rect.left; sx < rect.right; ++sx) {
                    BYTE pixel = testing_controls::SurfaceMemory(
                        sprite)[sy * testing_controls::ShapeOf(sprite).pitch + sx];
                    // Comparing the whole flags word is enough here, as the cases that succeed
                    // pass either the key flag alone or no key.
                    bool skipped = blt.flags == DDBLTFAST_SRCCOLORKEY && pixel == KEY;
                    if (!skipped) {
                        // The inner part shows the sum: source (1, 1), value 31, goes to row 4 + 1
                        // - 1 = 4 and column 5 + 1 - 1 = 5, which is byte 4 * 8 + 5 = 37.
                        expected[(blt.y + sy - rect.top) * testing_controls::ShapeOf(dest).pitch +
                                 blt.x + sx - rect.left] = pixel;
                    }
                }
            }
        }
        EXPECT_EQ(testing_controls::SurfaceMemory(dest), expected);
    }
}

TEST_F(SurfaceTest, ColourFillUsesTheLowEightBits)
{
    // Bits above the low eight are set on purpose: 0x1280 must fill with 0x80.
    DDBLTFX effects = FillEffects(0x1280);
    EXPECT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &effects), S_OK);
    EXPECT_TRUE(std::ranges::all_of(testing_controls::SurfaceMemory(back),
                                    [](BYTE pixel) { return pixel == 0x80; }));

    // Another colour than the one already there, so a fill that wrote before checking the size
    // would show.
    effects = FillEffects(3);
    effects.dwSize = 100;
    EXPECT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &effects),
              DDERR_INVALIDPARAMS);
    EXPECT_EQ(testing_controls::SurfaceMemory(back)[0], 0x80) << "a refused fill writes nothing";
}

TEST_F(SurfaceTest, FlipExchangesThePixelMemoryAndShowsTheNewFront)
{
    DDBLTFX effects = FillEffects(0x11);
    ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &effects), S_OK);
    // A single odd pixel at row 1, column 1 (640 + 1). It shows that the picture keeps its place,
    // which an even fill could not.
    testing_controls::SurfaceMemory(back)[641] = 0x22;
    // The addresses are taken before the flip; afterwards they must have changed places, which a
    // copy of equal pixels would not do.
    const BYTE* backMemory = testing_controls::SurfaceMemory(back).data();
    const BYTE* frontMemory = testing_controls::SurfaceMemory(primary).data();
    // Only the difference is checked, so frames shown earlier do not matter.
    int framesBefore = testing_controls::FramesShown();

    ASSERT_EQ(primary->Flip(nullptr, 0), S_OK);
    EXPECT_EQ(testing_controls::SurfaceMemory(primary).data(), backMemory)
        << "exchanged, not copied";
    EXPECT_EQ(testing_controls::SurfaceMemory(back).data(), frontMemory);
    EXPECT_EQ(testing_controls::FramesShown(), framesBefore + 1);
    const BYTE* shown = testing_controls::ShownPixels();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(testing_controls::ShownPitch(), 640);
    EXPECT_EQ(shown[0], 0x11);
    EXPECT_EQ(shown[641], 0x22);
    EXPECT_EQ(shown[640 * 480 - 1], 0x11);
    const PALETTEENTRY* shownPalette = testing_controls::ShownPalette();
    ASSERT_NE(shownPalette, nullptr);
    EXPECT_EQ(shownPalette[0x22].peGreen, 255 - 0x22);

    EXPECT_EQ(back->Flip(nullptr, 0), DDERR_INVALIDPARAMS) << "only the primary flips";
}

TEST_F(SurfaceTest, PrimaryWithoutPaletteShowsBlack)
{
    // With no palette attached the display still gets 256 entries, all black, rather than a null
    // pointer, while DisplayPalette itself answers null.
    ASSERT_EQ(primary->SetPalette(nullptr), S_OK);
    ASSERT_EQ(primary->Flip(nullptr, 0), S_OK);
    const PALETTEENTRY* shown = testing_controls::ShownPalette();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(std::all_of(shown, shown + 256, [](const PALETTEENTRY& entry) {
        return entry.peRed == 0 && entry.peGreen == 0 && entry.peBlue == 0;
    }));
    EXPECT_EQ(platform::DisplayPalette(), nullptr);
}

TEST_F(SurfaceTest, LockGivesTheFirstPixelAndExcludesASecondAccess)
{
    DDSURFACEDESC2 description{};
    description.dwSize = sizeof description;
    // A lock, like a device context, holds the surface for one user. Until it is given back, both
    // another Lock and GetDC are refused, and an Unlock without a lock is an error of its own.
    ASSERT_EQ(back->Lock(nullptr, &description, 0, nullptr), S_OK);
    EXPECT_EQ(description.lpSurface, testing_controls::SurfaceMemory(back).data());
    EXPECT_EQ(description.lPitch, 640);
    EXPECT_EQ(description.dwWidth, 640u);
    EXPECT_EQ(description.dwHeight, 480u);
    EXPECT_EQ(description.ddpfPixelFormat.dwRGBBitCount, 8u);

    DDSURFACEDESC2 second{};
    // Set to a valid size, so the refusals below come from the surface being held and not from a
    // bad structure.
    second.dwSize = sizeof second;
    EXPECT_EQ(back->Lock(nullptr, &second, 0, nullptr), DDERR_SURFACEBUSY);
    HDC context = nullptr;
    EXPECT_EQ(back->GetDC(&context), DDERR_SURFACEBUSY);
    EXPECT_EQ(back->Unlock(nullptr), S_OK);
    EXPECT_EQ(back->Unlock(nullptr), DDERR_NOTLOCKED);

    ASSERT_EQ(back->GetDC(&context), S_OK);
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(testing_controls::SurfaceContextOut(back));
    HDC secondContext = nullptr;
    EXPECT_EQ(back->GetDC(&secondContext), DDERR_SURFACEBUSY);
    EXPECT_EQ(back->Lock(nullptr, &second, 0, nullptr), DDERR_SURFACEBUSY);
    // The refused GetDC left no context behind: the one alive is the first.
    EXPECT_EQ(testing_controls::LiveGdiObjects(), 1);
    EXPECT_EQ(back->ReleaseDC(context), S_OK);
    EXPECT_EQ(testing_controls::LiveGdiObjects(), 0);

    // The colour match reads 32 bits at the first pixel; a narrow surface's row still holds them.
    IDirectDrawSurface7* narrow = MakeOffscreen(3, 1);
    ASSERT_EQ(narrow->Lock(nullptr, &second, 0, nullptr), S_OK);
    // Three pixels are rounded up to a row of 4 bytes, so the 32-bit read below takes three pixels
    // and one padding byte and stays inside the row.
    EXPECT_EQ(second.lPitch, 4);
    DWORD firstPixels = 0;
    std::memcpy(&firstPixels, second.lpSurface, sizeof firstPixels);
    // A new surface starts out as zeros, its padding too.
    EXPECT_EQ(firstPixels, 0u);
    EXPECT_EQ(narrow->Unlock(nullptr), S_OK);

    DDSURFACEDESC2 wrongSize{};
    wrongSize.dwSize = 4;
    EXPECT_EQ(back->Lock(nullptr, &wrongSize, 0, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(back->GetSurfaceDesc(&wrongSize), DDERR_INVALIDPARAMS);
}

TEST_F(SurfaceTest, EveryCallOnALostSurfaceAnswersLostUntilRestored)
{
    IDirectDrawSurface7* sprite = MakeSprite();
    testing_controls::LoseAllSurfaces();
    RECT rect{0, 0, 4, 3};
    DDBLTFX effects = FillEffects(1);
    DDSURFACEDESC2 description{};
    description.dwSize = sizeof description;
    HDC context = nullptr;
    // The calls are kept as lambdas that capture by reference, so each runs when the loop reaches
    // it, after the loss. Between them they touch both buffers of the chain and the offscreen
    // sprite.
    const std::pair<const char*, std::function<HRESULT()>> calls[] = {
        {"BltFast", [&] { return back->BltFast(0, 0, sprite, &rect, 1); }},
        {"Blt", [&] { return back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &effects); }},
        {"Flip", [&] { return primary->Flip(nullptr, 0); }},
        {"Lock", [&] { return sprite->Lock(nullptr, &description, 0, nullptr); }},
        {"GetDC", [&] { return sprite->GetDC(&context); }},
    };
    for (const auto& [name, call] : calls) {
        EXPECT_EQ(call(), DDERR_SURFACELOST) << name;
    }

    // Makes Restore fail while the surfaces stay lost, so the flip after it must still answer
    // lost.
    testing_controls::SetRestoreFails(true);
    EXPECT_EQ(primary->Restore(), DDERR_WRONGMODE);
    EXPECT_EQ(primary->Flip(nullptr, 0), DDERR_SURFACELOST)
        << "a failed restore gives nothing back";
    testing_controls::SetRestoreFails(false);

    // Restoring the primary brings its back buffer along but not the offscreen sprite, so a blit
    // between them goes on failing until the source is restored as well.
    ASSERT_EQ(primary->Restore(), S_OK);
    EXPECT_EQ(back->BltFast(0, 0, sprite, &rect, 1), DDERR_SURFACELOST)
        << "the source is still lost";
    ASSERT_EQ(sprite->Restore(), S_OK);
    EXPECT_EQ(sprite->Restore(), S_OK) << "restoring a surface that is not lost changes nothing";
    // The value itself is not fixed; it is read once and the rest of the buffer is compared with
    // it.
    BYTE garbage = testing_controls::SurfaceMemory(back)[0];
    EXPECT_NE(garbage, 0) << "the back buffer held zeros before it was lost";
    EXPECT_TRUE(std::ranges::all_of(testing_controls::SurfaceMemory(back), [garbage](BYTE pixel) {
        return pixel == garbage;
    })) << "the back buffer came back with the primary, filled with one garbage byte";
    EXPECT_EQ(primary->Flip(nullptr, 0), S_OK);

    // The other direction: a back buffer restored on its own does not bring the primary back.
    testing_controls::LoseAllSurfaces();
    ASSERT_EQ(back->Restore(), S_OK);
    EXPECT_EQ(primary->Flip(nullptr, 0), DDERR_SURFACELOST)
        << "the primary is still lost with its back buffer restored";
}

TEST_F(SurfaceTest, RestoreKeepsThePaletteAndTheKey)
{
    IDirectDrawSurface7* sprite = MakeSprite();
    testing_controls::LoseAllSurfaces();
    ASSERT_EQ(primary->Restore(), S_OK);
    ASSERT_EQ(sprite->Restore(), S_OK);
    BYTE garbage = testing_controls::SurfaceMemory(sprite)[0];
    // The pixels were replaced by the loss, which the first one shows: it was a key corner. The
    // palette and the key must come through without being set again.
    EXPECT_NE(garbage, KEY);
    EXPECT_EQ(platform::DisplayPalette(), testing_controls::PaletteEntries(palette));

    // Redrawn as a reload would, the sprite still leaves its key pixels out.
    testing_controls::SurfaceMemory(sprite)[0] = KEY;
    testing_controls::SurfaceMemory(sprite)[1] = 50;
    IDirectDrawSurface7* dest = MakeOffscreen(2, 1);
    // The first pixel must keep this value, as the source's first pixel is the key, while the
    // second takes the 50.
    testing_controls::SurfaceMemory(dest)[0] = DEST_BACKGROUND;
    RECT rect{0, 0, 2, 1};
    ASSERT_EQ(dest->BltFast(0, 0, sprite, &rect, DDBLTFAST_SRCCOLORKEY), S_OK);
    EXPECT_EQ(testing_controls::SurfaceMemory(dest)[0], DEST_BACKGROUND);
    EXPECT_EQ(testing_controls::SurfaceMemory(dest)[1], 50);
}

TEST_F(SurfaceTest, BusySurfaceAnswersStillDrawingForItsNextCalls)
{
    IDirectDrawSurface7* sprite = MakeSprite();
    RECT rect{0, 0, 4, 3};
    // The count is in calls, not time: two calls are refused and the third goes through.
    testing_controls::MakeSurfaceBusy(back, 2);
    EXPECT_EQ(back->BltFast(0, 0, sprite, &rect, 0), DDERR_WASSTILLDRAWING);
    EXPECT_EQ(back->BltFast(0, 0, sprite, &rect, 0), DDERR_WASSTILLDRAWING);
    EXPECT_EQ(back->BltFast(0, 0, sprite, &rect, 0), S_OK);
    // Pixel 1 is the sprite's 21, so the blit that was at last accepted did copy.
    EXPECT_EQ(testing_controls::SurfaceMemory(back)[1], testing_controls::SurfaceMemory(sprite)[1]);

    DDBLTFX effects = FillEffects(9);
    // Of the three busy calls the plain fill uses one and the waiting fill uses up the other two,
    // so the BltFast after it succeeds at once.
    testing_controls::MakeSurfaceBusy(back, 3);
    EXPECT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &effects),
              DDERR_WASSTILLDRAWING);
    EXPECT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &effects), S_OK)
        << "waiting sits out the busy calls";
    EXPECT_EQ(testing_controls::SurfaceMemory(back)[0], 9);
    EXPECT_EQ(back->BltFast(0, 0, sprite, &rect, 0), S_OK);

    testing_controls::MakeSurfaceBusy(primary, 1);
    EXPECT_EQ(primary->Flip(nullptr, 0), DDERR_WASSTILLDRAWING);
    EXPECT_EQ(primary->Flip(nullptr, 0), S_OK);
    DDSURFACEDESC2 description{};
    description.dwSize = sizeof description;
    testing_controls::MakeSurfaceBusy(sprite, 1);
    EXPECT_EQ(sprite->Lock(nullptr, &description, 0, nullptr), DDERR_WASSTILLDRAWING);
    EXPECT_EQ(sprite->Lock(nullptr, &description, 0, nullptr), S_OK);
    EXPECT_EQ(sprite->Unlock(nullptr), S_OK);
}

TEST_F(SurfaceTest, ResetForgetsLossBusinessAndFailingRestores)
{
    testing_controls::LoseAllSurfaces();
    testing_controls::MakeSurfaceBusy(primary, 5);
    testing_controls::SetRestoreFails(true);
    // Restores can be made to fail for all surfaces or for one. Both are set, as the final Restore
    // would fail if the reset forgot just one of them.
    testing_controls::SetSurfaceRestoreFails(primary, true);
    testing_controls::ResetPlatform();
    // The fixture's surfaces live through the reset and work again without a Restore.
    EXPECT_EQ(primary->Flip(nullptr, 0), S_OK);
    // Lost a second time, so that the Restore below has something to do.
    testing_controls::LoseAllSurfaces();
    EXPECT_EQ(primary->Restore(), S_OK);
}

TEST_F(SurfaceTest, EachOperationCanBeMadeToFail)
{
    IDirectDrawSurface7* sprite = MakeSprite();
    RECT rect{0, 0, 4, 3};
    DDBLTFX effects = FillEffects(1);
    DDSURFACEDESC2 description{};
    description.dwSize = sizeof description;
    DDCOLORKEY key{KEY, KEY};
    DDSCAPS2 caps{DDSCAPS_BACKBUFFER};
    // Each out-parameter holds something, so a failure that leaves it alone shows.
    IDirectDrawSurface7* attached = back;
    // A real context serves as the non-null start value for GetDC's out-parameter. It is deleted
    // before the test ends, since TearDown counts live GDI objects.
    HDC memory = CreateCompatibleDC(nullptr);
    HDC context = memory;
    IDirectDrawPalette* made = palette;
    // Pairs each failure point with a call that would otherwise be accepted, so the made failure
    // is the only reason for it to fail.
    const std::pair<testing_controls::FailurePoint, std::function<HRESULT()>> calls[] = {
        {testing_controls::FailurePoint::SetCooperativeLevel,
         [&] { return ddraw->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE); }},
        {testing_controls::FailurePoint::SetDisplayMode,
         [&] { return ddraw->SetDisplayMode(640, 480, 8, 0, 0); }},
        {testing_controls::FailurePoint::CreatePalette,
         [&] { return ddraw->CreatePalette(DDPCAPS_8BIT, entries, &made, nullptr); }},
        {testing_controls::FailurePoint::GetAttachedSurface,
         [&] { return primary->GetAttachedSurface(&caps, &attached); }},
        {testing_controls::FailurePoint::SetPalette, [&] { return primary->SetPalette(palette); }},
        {testing_controls::FailurePoint::SetColorKey,
         [&] { return sprite->SetColorKey(DDCKEY_SRCBLT, &key); }},
        {testing_controls::FailurePoint::BltFast,
         [&] { return back->BltFast(0, 0, sprite, &rect, 0); }},
        {testing_controls::FailurePoint::Blt,
         [&] { return back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &effects); }},
        {testing_controls::FailurePoint::Flip, [&] { return primary->Flip(nullptr, 0); }},
        {testing_controls::FailurePoint::Restore, [&] { return primary->Restore(); }},
        {testing_controls::FailurePoint::Lock,
         [&] { return sprite->Lock(nullptr, &description, 0, nullptr); }},
        {testing_controls::FailurePoint::GetSurfaceDesc,
         [&] { return sprite->GetSurfaceDesc(&description); }},
        {testing_controls::FailurePoint::GetDC, [&] { return sprite->GetDC(&context); }},
    };
    for (const auto& [name, call] : calls) {
        // Each failure is cleared before the next is made, so a call cannot fail because of an
        // earlier entry.
        testing_controls::FailOperation(name, MADE_FAILURE);
        EXPECT_EQ(call(), MADE_FAILURE) << static_cast<int>(name);
        testing_controls::ClearFailures();
    }
    EXPECT_EQ(attached, nullptr);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(context, nullptr);
    EXPECT_TRUE(DeleteDC(memory));

    testing_controls::FailOperation(testing_controls::FailurePoint::CreateSurface, MADE_FAILURE);
    DDSURFACEDESC2 offscreenDescription = OffscreenDescription(4, 4);
    IDirectDrawSurface7* surface = back;
    EXPECT_EQ(ddraw->CreateSurface(&offscreenDescription, &surface, nullptr), MADE_FAILURE);
    EXPECT_EQ(surface, nullptr);
    testing_controls::FailOperation(testing_controls::FailurePoint::DirectDrawCreateEx,
                                    MADE_FAILURE);
    void* object = ddraw;
    EXPECT_EQ(DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr), MADE_FAILURE);
    EXPECT_EQ(object, nullptr);
}

TEST_F(SurfaceTest, LiveObjectsCountAFlipChainOnceAndReleasedPalettesDetach)
{
    EXPECT_EQ(testing_controls::LiveDirectDrawObjects(), 3) << "object, chain, palette";
    IDirectDrawSurface7* sprite = MakeSprite();
    EXPECT_EQ(testing_controls::LiveDirectDrawObjects(), 4);
    // The count that comes back is the chain's own hold on the back buffer, so the number of live
    // objects does not change.
    EXPECT_EQ(back->Release(), 1u) << "the back buffer lives with its primary";
    EXPECT_EQ(testing_controls::LiveDirectDrawObjects(), 4);

    HDC context = nullptr;
    ASSERT_EQ(sprite->GetDC(&context), S_OK);
    // Released with its context still out, to show that the context goes with the surface.
    sprite->Release();
    // The sprite is gone already; left in the list, TearDown would release it again.
    offscreen.clear();
    EXPECT_EQ(testing_controls::LiveGdiObjects(), 0) << "a released surface takes its context";

    palette->Release();
    palette = nullptr;
    EXPECT_EQ(platform::DisplayPalette(), nullptr);
    EXPECT_EQ(testing_controls::AttachedPalette(primary), nullptr);
    // The DirectDraw object and the flip chain are left.
    EXPECT_EQ(testing_controls::LiveDirectDrawObjects(), 2);
}

// Blits that copy whole rows pass over rows that hold their source already, and frames pass
// over rows whose source is the one shown: in a long run of every kind of write, with the
// background redrawn as the game redraws it, each surface holds what plain copies would have
// made, and the screen shows each front buffer exactly.
class RowSourcesTest : public SurfaceTest {
protected:
    static constexpr int SCREEN_WIDTH = 640;
    static constexpr int SCREEN_HEIGHT = 480;
    // Larger than the screen both ways, so whole-screen rows can be taken from 61 different
    // columns (0 to 60) and from many rows.
    static constexpr int SOURCE_WIDTH = 700;
    static constexpr int SOURCE_HEIGHT = 520;
    static constexpr int MAX_BAND_ROWS = 60;
    static constexpr int MAX_SPRITE_SIDE = 40;
    static constexpr int STEPS = 2000;
    // The highest number drawn, counted from 0: Pick(0, 3) is 0 one time in four. NEW_SCREEN_ODDS
    // works the same way and gives one flip in 21.
    static constexpr int FLIP_ODDS = 3;
    static constexpr int NEW_SCREEN_ODDS = 20;

    void SetUp() override
    {
        SurfaceTest::SetUp();
        testing_controls::ShowOnScreen(SCREEN_WIDTH, SCREEN_HEIGHT);
        for (IDirectDrawSurface7*& source : sources) {
            source = MakeOffscreen(SOURCE_WIDTH, SOURCE_HEIGHT);
            std::vector<BYTE>& memory = testing_controls::SurfaceMemory(source);
            // The sources are filled directly, before the models are copied from them below; the
            // other way round the models would start out wrong. About one random byte in 256 is
            // the key, so a keyed sprite usually has a few holes.
            std::ranges::generate(memory, [this] { return static_cast<BYTE>(random()); });
            DDCOLORKEY key{KEY, KEY};
            ASSERT_EQ(source->SetColorKey(DDCKEY_SRCBLT, &key), S_OK);
        }
        for (IDirectDrawSurface7* surface : {primary, back, sources[0], sources[1]}) {
            model[surface] = Memory(surface);
        }
    }

    // The surface's real bytes, row padding included, which is also how the models are laid out.
    static const std::vector<BYTE>& Memory(const IDirectDrawSurface7* surface)
    {
        return testing_controls::SurfaceMemory(surface);
    }

    // Both ends are included, so the largest offset that still fits may be passed as the upper
    // end.
    int Pick(int low, int high) { return std::uniform_int_distribution(low, high)(random); }

    IDirectDrawSurface7* AnySource() { return sources[Pick(0, 1)]; }

    // The copy as plain memory makes it, into the model of the destination.
    void ModelCopy(IDirectDrawSurface7* dest, int x, int y, IDirectDrawSurface7* source,
                   const RECT& rect, bool keyed)
    {
        const int destPitch = testing_controls::ShapeOf(dest).pitch;
        const int sourcePitch = testing_controls::ShapeOf(source).pitch;
        // References into a std::map stay valid when the next lookup adds an entry, so both can be
        // held at once. Each surface used here must already have its model, or the indexes below
        // would run past an empty vector.
        const std::vector<BYTE>& from = model[source];
        std::vector<BYTE>& to = model[dest];
        for (int row = 0; row < rect.bottom - rect.top; ++row) {
            for (int column = 0; column < rect.right - rect.left; ++column) {
                BYTE pixel = from[(rect.top + row) * sourcePitch + rect.left + column];
                if (!keyed || pixel != KEY) {
                    to[(y + row) * destPitch + x + column] = pixel;
                }
            }
        }
    }

    void Blit(IDirectDrawSurface7* dest, int x, int y, IDirectDrawSurface7* source, RECT rect,
              bool keyed)
    {
        // Does the real blit and then the same copy in the model; comparing the two is left to the
        // caller. The rectangle is a copy of the caller's, so passing its address on is harmless
        // to a const original.
        ASSERT_EQ(dest->BltFast(x, y, source, &rect, keyed ? DDBLTFAST_SRCCOLORKEY : 0), S_OK);
        ModelCopy(dest, x, y, source, rect, keyed);
    }

    void BlitBackground()
    {
        // Takes the same source rows to the same place each time, so a repeat finds rows that hold
        // their source already unless something wrote to them in between.
        Blit(back, 0, 0, sources[0], {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}, false);
    }

    void BlitWholeRows()
    {
        // Bands as wide as the screen, from a random row and column. With 60 rows, top can be 0 to
        // 460, so the band ends inside the source.
        const int rows = Pick(1, MAX_BAND_ROWS);
        const int top = Pick(0, SOURCE_HEIGHT - rows);
        const int left = Pick(0, SOURCE_WIDTH - SCREEN_WIDTH);
        Blit(back, 0, Pick(0, SCREEN_HEIGHT - rows), AnySource(),
             {left, top, left + SCREEN_WIDTH, top + rows}, false);
    }

    // A source made of another's rows, as a background drawn from pieces would be.
    void BlitIntoSource()
    {
        // This changes the surface the background is drawn from, so rows of the back buffer copied
        // from it earlier no longer match and must be copied again.
        const int rows = Pick(1, MAX_BAND_ROWS);
        const int top = Pick(0, SOURCE_HEIGHT - rows);
        Blit(sources[0], 0, Pick(0, SOURCE_HEIGHT - rows), sources[1],
             {0, top, SOURCE_WIDTH, top + rows}, false);
    }

    // The front buffer as a source, whose pixels are the back buffer's of before the flip.
    void BlitFrontRows()
    {
        const int rows = Pick(1, MAX_BAND_ROWS);
        const int top = Pick(0, SCREEN_HEIGHT - rows);
        Blit(back, 0, Pick(0, SCREEN_HEIGHT - rows), primary, {0, top, SCREEN_WIDTH, top + rows},
             false);
    }

    void BlitSprite(bool keyed)
    {
        // At most 40 pixels wide, so it changes part of a row. A row touched like this must not go
        // on counting as a copy of its background.
        const int width = Pick(1, MAX_SPRITE_SIDE);
        const int height = Pick(1, MAX_SPRITE_SIDE);
        const int left = Pick(0, SOURCE_WIDTH - width);
        const int top = Pick(0, SOURCE_HEIGHT - height);
        Blit(back, Pick(0, SCREEN_WIDTH - width), Pick(0, SCREEN_HEIGHT - height), AnySource(),
             {left, top, left + width, top + height}, keyed);
    }

    // Written through a lock, as the bitmap loader writes: the model takes the same bytes.
    void WriteLocked(IDirectDrawSurface7* surface)
    {
        DDSURFACEDESC2 description{};
        description.dwSize = sizeof description;
        ASSERT_EQ(surface->Lock(nullptr, &description, 0, nullptr), S_OK);
        auto* bytes = static_cast<BYTE*>(description.lpSurface);
        const int row = Pick(0, static_cast<int>(description.dwHeight) - 1);
        // The limit is drawn again at each pass, so at least one and at most eight bytes are
        // changed, with short runs the likeliest.
        for (int i = 0; i < Pick(1, 8); ++i) {
            const int at = row * description.lPitch + Pick(0, description.dwWidth - 1);
            // Adding one always changes the byte (255 wraps to 0), so a write that a later step
            // loses is sure to differ from the model.
            bytes[at] = static_cast<BYTE>(bytes[at] + 1);
            model[surface][at] = bytes[at];
        }
        ASSERT_EQ(surface->Unlock(nullptr), S_OK);
    }

    // A pixel set through a device context: the model takes what GDI made of the colour.
    void SetPixelThroughContext()
    {
        HDC context = nullptr;
        ASSERT_EQ(back->GetDC(&context), S_OK);
        const int x = Pick(0, SCREEN_WIDTH - 1);
        const int y = Pick(0, SCREEN_HEIGHT - 1);
        SetPixel(context, x, y, RGB(Pick(0, 255), Pick(0, 255), Pick(0, 255)));
        ASSERT_EQ(back->ReleaseDC(context), S_OK);
        const int at = y * testing_controls::ShapeOf(back).pitch + x;
        // Which palette index the colour becomes is read back, not predicted. What is tested is
        // that the row is known to have changed, so that a later blit over it copies again.
        model[back][at] = Memory(back)[at];
    }

    void Fill()
    {
        DDBLTFX effects = FillEffects(Pick(0, 255));
        ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &effects), S_OK);
        std::ranges::fill(model[back], static_cast<BYTE>(effects.dwFillColor));
    }

    // Lost and given back: the chain comes back filled with garbage, the sources as they were
    // found again.
    void LoseAndRestore()
    {
        testing_controls::LoseAllSurfaces();
        ASSERT_EQ(primary->Restore(), S_OK);
        // The sources are marked as found without a Restore, so their pixels and their models stay
        // as they were.
        for (IDirectDrawSurface7* source : sources) {
            testing_controls::SetSurfaceLost(source, false);
        }
        // The garbage cannot be worked out beforehand, so the models take it over. A later
        // background blit must then replace it, even in rows that held that background before the
        // loss.
        model[primary] = Memory(primary);
        model[back] = Memory(back);
    }

    // One write of a kind picked at random; the background and keyed sprites, the game's own
    // blits, the likeliest.
    void WriteSomething()
    {
        // Thirteen equal chances: two for the background, two for keyed sprites and one for each
        // of the other nine kinds.
        switch (Pick(0, 12)) {
            case 0:
            case 1:
                return BlitBackground();
            case 2:
                return BlitWholeRows();
            case 3:
                return BlitFrontRows();
            case 4:
            case 5:
                return BlitSprite(true);
            case 6:
                return BlitSprite(false);
            case 7:
                return WriteLocked(sources[0]);
            case 8:
                return WriteLocked(back);
            case 9:
                return SetPixelThroughContext();
            case 10:
                return Fill();
            case 11:
                return BlitIntoSource();
            default:
                return LoseAndRestore();
        }
    }

    void FlipAndLook(int step)
    {
        ASSERT_EQ(primary->Flip(nullptr, 0), S_OK);
        // A flip exchanges the two memories, so the models change places as well; without this
        // each later comparison would be made against the wrong buffer.
        std::swap(model[primary], model[back]);
        // The memory is checked before the screen, so a failure of the second check points to the
        // drawing of the frame and not to the blits.
        ASSERT_EQ(Memory(primary), model[primary]) << "front buffer after step " << step;
        // The picture is converted afresh from the whole front buffer and compared with a screen
        // whose unchanged rows may have been passed over.
        std::vector<std::uint32_t> expected(SCREEN_WIDTH * SCREEN_HEIGHT);
        platform::ConvertPicture({Memory(primary).data(), SCREEN_WIDTH, SCREEN_HEIGHT,
                                  testing_controls::ShapeOf(primary).pitch},
                                 entries, 1, expected.data(),
                                 SCREEN_WIDTH * static_cast<int>(sizeof(std::uint32_t)));
        ASSERT_EQ(testing_controls::ScreenPixels(), expected) << "screen after step " << step;
    }

    // A fixed seed makes a failing step repeatable with the same build. Another standard library
    // may turn the same numbers into other steps.
    std::mt19937 random{20261220};
    IDirectDrawSurface7* sources[2] = {};
    // What each surface should hold, by plain copies. Each helper that writes to a surface must
    // update its model too, and a surface made inside a test needs an entry before its first Blit.
    std::map<const IDirectDrawSurface7*, std::vector<BYTE>> model;
};

// Rows that a whole-row blit finds holding the same surface's rows, but another row or another
// column of it, or the same rows of another surface, are copied.
TEST_F(RowSourcesTest, ARowIsPassedOverOnlyForItsOwnSourceRowAndColumn)
{
    const RECT twoRows = {0, 10, SCREEN_WIDTH, 12};
    const RECT rowAbove = {0, 9, SCREEN_WIDTH, 10};
    const RECT shifted = {5, 10, SCREEN_WIDTH + 5, 12};
    const std::pair<RECT, IDirectDrawSurface7*> second[] = {
        {rowAbove, sources[0]}, {shifted, sources[0]}, {twoRows, sources[1]}};
    for (const auto& [rect, source] : second) {
        // Puts rows 10 and 11 of the first source back before each case, so the second blit always
        // meets rows with a known source.
        Blit(back, 0, 0, sources[0], twoRows, false);
        // The one-row case goes to row 1, which holds source row 11 and must take row 9; the
        // two-row cases cover both rows.
        Blit(back, 0, rect.bottom - rect.top == 1 ? 1 : 0, source, rect, false);
        ASSERT_EQ(Memory(back), model[back])
            << "second blit from row " << rect.top << ", column " << rect.left;
    }
}

// After a flip each buffer's rows are the other's: rows copied from either before it are copied
// again.
TEST_F(RowSourcesTest, RowsOfTheFlipChainAreCopiedAgainAfterAFlip)
{
    const RECT topRows = {0, 0, SCREEN_WIDTH, 2};
    IDirectDrawSurface7* saved = MakeOffscreen(SCREEN_WIDTH, SCREEN_HEIGHT);
    // Made after SetUp filled the models, so it has to get its own before the first copy into it.
    model[saved] = Memory(saved);
    Blit(back, 0, 0, sources[0], topRows, false);
    Blit(saved, 0, 0, back, topRows, false);
    FlipAndLook(0);
    // The same call as before the flip, with the same surface and rows, but the back buffer now
    // has the old front's memory, so its pixels are different.
    Blit(saved, 0, 0, back, topRows, false);
    EXPECT_EQ(Memory(saved), model[saved]) << "the back buffer's rows, after a flip";
    Blit(back, 0, 0, primary, topRows, false);
    FlipAndLook(1);
    Fill();
    // After two flips the back buffer is again the memory that took the front's rows, so surface
    // and row numbers look unchanged. The front now holds the fill, however, and its rows must be
    // copied anew.
    FlipAndLook(2);
    Blit(back, 0, 0, primary, topRows, false);
    EXPECT_EQ(Memory(back), model[back]) << "the front buffer's rows, after two flips";
}

TEST_F(RowSourcesTest, NoWriteIsLostToARowThatSeemsToHoldItsSource)
{
    // An ASSERT that fails inside a helper leaves just that helper, so the loop has to ask for it;
    // otherwise it would run on with a model that no longer fits.
    for (int step = 0; step < STEPS && !HasFatalFailure(); ++step) {
        // A step in four flips, so that most frames are the background and a few sprites; now
        // and then onto a new screen, drawn whole, as after the window changed its size.
        if (Pick(0, FLIP_ODDS) == 0) {
            if (Pick(0, NEW_SCREEN_ODDS) == 0) {
                testing_controls::ShowOnScreen(SCREEN_WIDTH, SCREEN_HEIGHT);
            }
            FlipAndLook(step);
        } else {
            WriteSomething();
        }
        // Checked after each step, flips included, so a wrong row is reported at the step that
        // made it. The sources are not compared directly; an error in one shows once its rows
        // reach the back buffer.
        ASSERT_EQ(Memory(back), model[back]) << "back buffer after step " << step;
    }
}
}  // namespace
