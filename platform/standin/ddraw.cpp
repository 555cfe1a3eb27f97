// The DirectDraw objects: the one display mode, 8-bit surfaces in memory with their flip chain,
// and the palette.
#include "platform/standin/surface.h"

#include <algorithm>
#include <cstring>

#include "platform/host/host.h"
#include "platform/standin/gdi_objects.h"
#include "platform/standin/gdi_text.h"

using host::FailurePoint;
using platform::ForgetRowSources;
using platform::Palette;
using platform::Surface;
using platform::SurfaceOf;

namespace platform {
// Plays DirectDraw for the game in plain memory: creation calls check their arguments strictly and
// hand out surfaces and palettes, which the copy, fill, lock and context calls then work on. Most
// calls first ask the host whether to fail, so failures can be made to order. A frame is drawn
// into the back buffer, and Flip swaps it with the primary and gives the picture to the host. Each
// write gives a surface a new version, and rows copied whole remember the version they came from,
// so an unchanged row need not be copied again. The live lists and the display's primary are
// shared state that each creation and release must keep right.
int liveDirectDraws = 0;
std::vector<Surface*> liveSurfaces;
std::vector<Palette*> livePalettes;
}  // namespace platform

namespace {
constexpr DWORD DISPLAY_WIDTH = 640;
constexpr DWORD DISPLAY_HEIGHT = 480;
constexpr DWORD DISPLAY_BITS = 8;
constexpr DWORD DISPLAY_REFRESH = 60;
constexpr DWORD DEFAULT_REFRESH = 0;
// Both of these flags must be given; the allowed set below adds the one flag that may come with
// them.
constexpr DWORD COOPERATIVE_REQUIRED = DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE;
constexpr DWORD COOPERATIVE_ALLOWED = COOPERATIVE_REQUIRED | DDSCL_ALLOWREBOOT;

constexpr DWORD PRIMARY_FLAGS = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
constexpr DWORD PRIMARY_CAPS = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
constexpr DWORD PRIMARY_BACK_BUFFERS = 1;
constexpr DWORD OFFSCREEN_FLAGS = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
constexpr DWORD MAX_SURFACE_SIDE = 16384;
constexpr DWORD DESCRIBED_FLAGS = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;

constexpr DWORD PIXEL_MASK = 0xFF;
// Rows start on 4-byte boundaries, so a 32-bit read at the first pixel stays inside the surface.
constexpr DWORD PITCH_ALIGNMENT = 4;
constexpr DWORD BLT_ALLOWED = DDBLT_COLORFILL | DDBLT_WAIT;
constexpr DWORD BLTFAST_ALLOWED = DDBLTFAST_SRCCOLORKEY;
// What a restored surface holds until it is drawn again: a byte no art is likely to show as a
// whole screen, so a missing redraw is plain to see.
constexpr BYTE RESTORED_GARBAGE = 0xCD;

constexpr PALETTEENTRY BLACK_PALETTE[platform::PALETTE_ENTRIES] = {};

using platform::liveDirectDraws;
using platform::livePalettes;
using platform::liveSurfaces;
// The primary surface made last: its palette is the one the display shows.
Surface* displayPrimary = nullptr;
// The last version given to a surface's pixels; never 0, which is a row of unknown making.
std::uint64_t lastVersion = 0;

// The operation's made failure, if the host has one for it now.
bool Fails(FailurePoint point, HRESULT& code)
{
    // Asks for no surface in particular; the calls that care which one it is go to
    // host::MadeFailure themselves.
    return host::MadeFailure(point, nullptr, &code);
}

// One busy answer, if the host has one for the surface.
bool StillDrawing(const Surface& surface)
{
    // Only whether there is an answer counts: the code filled in is dropped, and the callers
    // return DDERR_WASSTILLDRAWING.
    HRESULT code = S_OK;
    return host::MadeFailure(FailurePoint::SurfaceBusy, &surface, &code);
}

// Every write into a surface, before it: a copy of its rows made from now on is of new pixels.
void NoteWrite(Surface& surface)
{
    // The counter is shared by all surfaces, so a version names one surface at one moment, and a
    // RowSource needs no surface pointer beside it. Counting before the assignment makes the first
    // version 1, which leaves 0 free for rows of unknown making.
    surface.version = ++lastVersion;
}

// A write into rows [top, bottom) but a copy of whole rows: they no longer say what they hold.
void ForgetSourcesOfRows(Surface& surface, int top, int bottom)
{
    // The version changes for the whole surface even when few rows do, so rows copied from it
    // elsewhere no longer match and are copied afresh.
    NoteWrite(surface);
    std::fill(surface.rowSources.begin() + top, surface.rowSources.begin() + bottom,
              host::RowSource{});
}

// Makes a surface of zeroed pixels that is on the live list from the start. The caller has checked
// the sides; FreeSurface is the way out, as it also takes the surface off the list.
Surface* MakeSurface(DWORD width, DWORD height)
{
    auto* surface = new Surface();
    surface->width = static_cast<int>(width);
    surface->height = static_cast<int>(height);
    // Rounds the width up to the next multiple of 4: 5 gives 8, while 640 stays 640. Code that
    // walks rows must step by pitch, not by width.
    DWORD pitch = (width + PITCH_ALIGNMENT - 1) / PITCH_ALIGNMENT * PITCH_ALIGNMENT;
    surface->pitch = static_cast<int>(pitch);
    surface->pixels.assign(static_cast<std::size_t>(pitch) * height, 0);
    // The row list needs its full height before ForgetRowSources, which fills it from 0 to height
    // and also gives the surface its first version.
    surface->rowSources.resize(height);
    ForgetRowSources(*surface);
    liveSurfaces.push_back(surface);
    return surface;
}

// Primary and back buffer point at each other, and each link has its own use: backBuffer leads
// Flip, Restore and Release to the second surface, and flipPrimary tells Release that the back
// buffer is not to be freed by itself. Both have the same size, which the swap in Flip relies on.
Surface* MakeFlipChain()
{
    Surface* primary = MakeSurface(DISPLAY_WIDTH, DISPLAY_HEIGHT);
    Surface* back = MakeSurface(DISPLAY_WIDTH, DISPLAY_HEIGHT);
    primary->isPrimary = true;
    primary->backBuffer = back;
    back->flipPrimary = primary;
    displayPrimary = primary;
    return primary;
}

// Frees one surface only; a primary's back buffer must be freed by the caller first. An open
// device context goes before the surface it was made for.
void FreeSurface(Surface* surface)
{
    if (surface->openContext != nullptr) {
        platform::FreeDeviceContext(surface->openContext);
    }
    std::erase(liveSurfaces, surface);
    delete surface;
}

// The flags must match exactly, not just contain the wanted bits, so a description that asks for
// anything more is refused by CreateSurface.
bool IsPrimaryDescription(const DDSURFACEDESC2& description)
{
    return description.dwFlags == PRIMARY_FLAGS && description.ddsCaps.dwCaps == PRIMARY_CAPS &&
           description.dwBackBufferCount == PRIMARY_BACK_BUFFERS;
}

// Sides of zero are refused and large ones bounded, so MakeSurface can round the pitch and turn
// the sides into int without overflow.
bool IsOffscreenDescription(const DDSURFACEDESC2& description)
{
    return description.dwFlags == OFFSCREEN_FLAGS &&
           description.ddsCaps.dwCaps == DDSCAPS_OFFSCREENPLAIN && description.dwWidth >= 1 &&
           description.dwWidth <= MAX_SURFACE_SIDE && description.dwHeight >= 1 &&
           description.dwHeight <= MAX_SURFACE_SIDE;
}

// Fills in the fields the game may read and leaves dwSize alone, as the callers have checked it.
// The pixel pointer is always cleared; Lock sets it after this call.
void Describe(const Surface& surface, DDSURFACEDESC2& description)
{
    description.dwFlags = DESCRIBED_FLAGS;
    description.dwWidth = static_cast<DWORD>(surface.width);
    description.dwHeight = static_cast<DWORD>(surface.height);
    description.lPitch = surface.pitch;
    description.lpSurface = nullptr;
    description.ddpfPixelFormat.dwRGBBitCount = DISPLAY_BITS;
    description.ddsCaps.dwCaps = surface.isPrimary ? PRIMARY_CAPS : DDSCAPS_OFFSCREENPLAIN;
}

// Inside the source, neither empty nor inverted, and fitting the destination at (x, y).
bool CopyFits(const RECT& rect, const Surface& source, DWORD x, DWORD y, const Surface& dest)
{
    if (rect.left < 0 || rect.top < 0 || rect.left >= rect.right || rect.top >= rect.bottom ||
        rect.right > source.width || rect.bottom > source.height) {
        return false;
    }
    // Counted in 64 bits so that a huge x or y cannot wrap: x = 0xFFFFFFFF with a width of 1 would
    // come to 0 in 32 bits and seem to fit. On a 640-wide destination, x = 600 takes a width of 40
    // but not 41.
    std::int64_t width = std::int64_t{rect.right} - rect.left;
    std::int64_t height = std::int64_t{rect.bottom} - rect.top;
    return std::int64_t{x} + width <= dest.width && std::int64_t{y} + height <= dest.height;
}

// Copies width bytes a row and steps each side by its own pitch, so the padding at the row ends is
// left as it was.
void CopyRows(BYTE* dest, int destPitch, const BYTE* source, int sourcePitch, int width, int rows)
{
    for (int row = 0; row < rows; ++row) {
        std::memcpy(dest + row * destPitch, source + row * sourcePitch, width);
    }
}

// An unkeyed copy of whole destination rows: each row takes its source, and a row that holds
// that source already is not copied again (the background, redrawn each frame, mostly is).
void CopyWholeRows(Surface& dest, int y, const Surface& source, const RECT& rect)
{
    // The new version is given even if every row turns out to be skipped; that costs copies from
    // this surface a repeat, never a wrong picture.
    NoteWrite(dest);
    for (int row = 0; row < rect.bottom - rect.top; ++row) {
        // Version, row and left edge together say exactly which pixels these are. After any write
        // to the source its version differs, so the comparison fails and the row is copied.
        const host::RowSource from = {source.version, static_cast<std::uint32_t>(rect.top + row),
                                      static_cast<std::uint32_t>(rect.left)};
        host::RowSource& to = dest.rowSources[y + row];
        if (to == from) {
            continue;
        }
        to = from;
        // Copies the destination's width, which BltFast has found equal to the rectangle's.
        std::memcpy(dest.pixels.data() + static_cast<std::ptrdiff_t>(y + row) * dest.pitch,
                    source.pixels.data() +
                        static_cast<std::ptrdiff_t>(rect.top + row) * source.pitch + rect.left,
                    dest.width);
    }
}

// Written as a select of every byte, not a skip, so the compiler can do many pixels at a time.
void CopyRowKeyed(BYTE* __restrict dest, const BYTE* __restrict source, int width, BYTE key)
{
    // A pixel equal to the key writes back what the destination already held: with key 0, source 0
    // 5 0 over 7 7 7 gives 7 5 7. The two rows must not overlap, which __restrict promises the
    // compiler; BltFast refuses a surface copied onto itself.
    for (int x = 0; x < width; ++x) {
        BYTE pixel = source[x];
        dest[x] = pixel == key ? dest[x] : pixel;
    }
}

void CopyRowsKeyed(BYTE* dest, int destPitch, const BYTE* source, int sourcePitch, int width,
                   int rows, BYTE key)
{
    for (int row = 0; row < rows; ++row) {
        CopyRowKeyed(dest + row * destPitch, source + row * sourcePitch, width, key);
    }
}

// Does nothing to a surface that is not lost, so restoring a chain of which one half was lost
// leaves the other half's picture alone.
void GiveMemoryBack(Surface& surface)
{
    if (surface.lost) {
        // The old pixels are gone, so the row sources must go too; otherwise a background copy
        // could find its rows marked as present and skip them, leaving the garbage on show.
        std::fill(surface.pixels.begin(), surface.pixels.end(), RESTORED_GARBAGE);
        ForgetRowSources(surface);
        surface.lost = false;
    }
}
}  // namespace

HRESULT DirectDrawCreateEx(GUID* device, void** object, REFIID interfaceId, void* outer)
{
    HRESULT code = S_OK;
    if (object != nullptr) {
        *object = nullptr;
    }
    // The result is already null at this point, so a caller that ignores the error holds no stale
    // pointer. The other calls that hand out an object keep the same order.
    if (Fails(FailurePoint::DirectDrawCreateEx, code)) {
        return code;
    }
    if (device != nullptr || object == nullptr || outer != nullptr ||
        interfaceId.value != IID_IDirectDraw7.value) {
        return DDERR_INVALIDPARAMS;
    }
    *object = new IDirectDraw7();
    // Counted down again in IDirectDraw7::Release.
    ++liveDirectDraws;
    // Opening a font system, its faces and glyphs takes frames; at set-up it delays no frame.
    platform::PrepareGameText();
    return S_OK;
}

// Keeps nothing: the window and flags are only checked, and no later call here depends on this one
// having been made.
HRESULT IDirectDraw7::SetCooperativeLevel(HWND window, DWORD flags)
{
    HRESULT code = S_OK;
    if (Fails(FailurePoint::SetCooperativeLevel, code)) {
        return code;
    }
    // The first test on the flags asks for both required ones, the second refuses any outside the
    // allowed set.
    if (window == nullptr || (flags & COOPERATIVE_REQUIRED) != COOPERATIVE_REQUIRED ||
        (flags & ~COOPERATIVE_ALLOWED) != 0) {
        return DDERR_INVALIDPARAMS;
    }
    return S_OK;
}

HRESULT IDirectDraw7::SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel,
                                     DWORD refreshRate, DWORD flags)
{
    HRESULT code = S_OK;
    if (Fails(FailurePoint::SetDisplayMode, code)) {
        return code;
    }
    if (flags != 0) {
        return DDERR_INVALIDPARAMS;
    }
    // Only 640 by 480 at 8 bits is offered, with a refresh rate of 60 or of 0, which leaves the
    // choice to the display.
    bool offered = width == DISPLAY_WIDTH && height == DISPLAY_HEIGHT &&
                   bitsPerPixel == DISPLAY_BITS &&
                   (refreshRate == DEFAULT_REFRESH || refreshRate == DISPLAY_REFRESH);
    return offered ? S_OK : DDERR_INVALIDMODE;
}

// Asks about the primary made last; with no primary there is nothing to lose, and the answer is
// S_OK. The host's own code is not passed on, only that it had one.
HRESULT IDirectDraw7::TestCooperativeLevel()
{
    HRESULT code = S_OK;
    bool away = displayPrimary != nullptr &&
                host::MadeFailure(FailurePoint::NotInFront, displayPrimary, &code);
    return away ? DDERR_NOEXCLUSIVEMODE : S_OK;
}

HRESULT IDirectDraw7::CreateSurface(DDSURFACEDESC2* description, IDirectDrawSurface7** surface,
                                    void* outer)
{
    HRESULT code = S_OK;
    if (surface != nullptr) {
        *surface = nullptr;
    }
    if (Fails(FailurePoint::CreateSurface, code)) {
        return code;
    }
    // dwSize is checked before any other field is read, as it shows that the caller filled in the
    // structure this code knows.
    if (description == nullptr || surface == nullptr || outer != nullptr ||
        description->dwSize != sizeof(DDSURFACEDESC2)) {
        return DDERR_INVALIDPARAMS;
    }
    // One call for a primary makes two surfaces; the back buffer is fetched through
    // GetAttachedSurface.
    if (IsPrimaryDescription(*description)) {
        *surface = MakeFlipChain();
    } else if (IsOffscreenDescription(*description)) {
        *surface = MakeSurface(description->dwWidth, description->dwHeight);
    } else {
        return DDERR_INVALIDPARAMS;
    }
    return S_OK;
}

HRESULT IDirectDraw7::CreatePalette(DWORD flags, PALETTEENTRY* entries,
                                    IDirectDrawPalette** palette, void* outer)
{
    HRESULT code = S_OK;
    if (palette != nullptr) {
        *palette = nullptr;
    }
    if (Fails(FailurePoint::CreatePalette, code)) {
        return code;
    }
    if (flags != DDPCAPS_8BIT || entries == nullptr || palette == nullptr || outer != nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    auto* made = new Palette();
    // The entries are copied, so the caller's array may go afterwards. It must hold as many as a
    // Palette does, since no count comes with it.
    std::copy(entries, entries + std::size(made->entries), made->entries);
    livePalettes.push_back(made);
    *palette = made;
    return S_OK;
}

// There is no reference count: the first release deletes the object. Surfaces and palettes made
// through it stay alive until their own release.
ULONG IDirectDraw7::Release()
{
    --liveDirectDraws;
    delete this;
    return 0;
}

ULONG IDirectDrawPalette::Release()
{
    auto* self = static_cast<Palette*>(this);
    // Surfaces point at palettes without owning them, so every live surface still using this one
    // is cleared before the delete. Flip then shows black and DisplayPalette gives null instead of
    // reading freed memory.
    for (Surface* surface : liveSurfaces) {
        if (surface->palette == self) {
            surface->palette = nullptr;
        }
    }
    std::erase(livePalettes, self);
    delete self;
    return 0;
}

HRESULT IDirectDrawSurface7::GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** attached)
{
    Surface& self = SurfaceOf(*this);
    HRESULT code = S_OK;
    if (attached != nullptr) {
        *attached = nullptr;
    }
    if (Fails(FailurePoint::GetAttachedSurface, code)) {
        return code;
    }
    // Only a primary has a back buffer, so the call fails on any other surface. The pointer handed
    // out adds no reference; the primary goes on owning it.
    if (caps == nullptr || attached == nullptr || caps->dwCaps != DDSCAPS_BACKBUFFER ||
        self.backBuffer == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *attached = self.backBuffer;
    return S_OK;
}

HRESULT IDirectDrawSurface7::SetPalette(IDirectDrawPalette* palette)
{
    HRESULT code = S_OK;
    if (Fails(FailurePoint::SetPalette, code)) {
        return code;
    }
    // Only the pointer is kept, and null takes the palette off. Nothing is drawn here: the colours
    // reach the host with the next Flip.
    SurfaceOf(*this).palette = static_cast<Palette*>(palette);
    return S_OK;
}

HRESULT IDirectDrawSurface7::SetColorKey(DWORD flags, DDCOLORKEY* key)
{
    Surface& self = SurfaceOf(*this);
    HRESULT code = S_OK;
    if (Fails(FailurePoint::SetColorKey, code)) {
        return code;
    }
    // Only a single colour is taken as key, not a range, so both ends must be equal.
    if (flags != DDCKEY_SRCBLT || key == nullptr ||
        key->dwColorSpaceLowValue != key->dwColorSpaceHighValue) {
        return DDERR_INVALIDPARAMS;
    }
    self.hasSourceKey = true;
    // Kept at full width, even beyond 255; BltFast decides there whether such a key can match a
    // pixel.
    self.sourceKey = key->dwColorSpaceLowValue;
    return S_OK;
}

// Copies a rectangle from another surface by one of three ways: whole rows with their sources
// remembered, a keyed copy, or a plain one. All checks come before the first write, so a refused
// copy leaves the destination and its version as they were.
HRESULT IDirectDrawSurface7::BltFast(DWORD x, DWORD y, IDirectDrawSurface7* sourceSurface,
                                     RECT* sourceRect, DWORD flags)
{
    Surface& self = SurfaceOf(*this);
    HRESULT code = S_OK;
    if (Fails(FailurePoint::BltFast, code)) {
        return code;
    }
    if (sourceSurface == nullptr || sourceSurface == this || sourceRect == nullptr ||
        (flags & ~BLTFAST_ALLOWED) != 0) {
        return DDERR_INVALIDPARAMS;
    }
    const Surface& source = SurfaceOf(*sourceSurface);
    // Loss is tested before the busy question, so a lost surface does not use up a busy answer the
    // host has ready.
    if (self.lost || source.lost) {
        return DDERR_SURFACELOST;
    }
    if (StillDrawing(self)) {
        return DDERR_WASSTILLDRAWING;
    }
    if (!CopyFits(*sourceRect, source, x, y, self)) {
        return DDERR_INVALIDRECT;
    }
    // A key beyond the 8 bits of a pixel matches no pixel, so the copy is whole.
    bool keyed = (flags & DDBLTFAST_SRCCOLORKEY) != 0 && source.hasSourceKey &&
                 source.sourceKey <= PIXEL_MASK;
    int copyWidth = sourceRect->right - sourceRect->left;
    // As wide as the destination, it fits only at its left edge.
    if (!keyed && copyWidth == self.width) {
        CopyWholeRows(self, static_cast<int>(y), source, *sourceRect);
        return S_OK;
    }
    int copyRows = sourceRect->bottom - sourceRect->top;
    // Must cover exactly the rows written: y = 10 with 20 rows forgets 10 to 29. A row left out
    // would still claim its old source, and the next background copy would skip it and leave these
    // pixels standing.
    ForgetSourcesOfRows(self, static_cast<int>(y), static_cast<int>(y) + copyRows);
    BYTE* to = self.pixels.data() + static_cast<std::size_t>(y) * self.pitch + x;
    const BYTE* from = source.pixels.data() +
                       static_cast<std::size_t>(sourceRect->top) * source.pitch + sourceRect->left;
    if (keyed) {
        CopyRowsKeyed(to, self.pitch, from, source.pitch, copyWidth, copyRows,
                      static_cast<BYTE>(source.sourceKey));
    } else {
        CopyRows(to, self.pitch, from, source.pitch, copyWidth, copyRows);
    }
    return S_OK;
}

// Serves only as a fill of the whole surface with one colour; any rectangle or source is refused.
HRESULT IDirectDrawSurface7::Blt(RECT* destRect, IDirectDrawSurface7* source, RECT* sourceRect,
                                 DWORD flags, DDBLTFX* effects)
{
    Surface& self = SurfaceOf(*this);
    HRESULT code = S_OK;
    if (Fails(FailurePoint::Blt, code)) {
        return code;
    }
    if (destRect != nullptr || source != nullptr || sourceRect != nullptr ||
        (flags & DDBLT_COLORFILL) == 0 || (flags & ~BLT_ALLOWED) != 0 || effects == nullptr ||
        effects->dwSize != sizeof(DDBLTFX)) {
        return DDERR_INVALIDPARAMS;
    }
    if (self.lost) {
        return DDERR_SURFACELOST;
    }
    if ((flags & DDBLT_WAIT) != 0) {
        // Asks the host again and again until it has no more busy answers, so the wait lasts as
        // long as the host keeps giving them.
        while (StillDrawing(self)) {
        }
    } else if (StillDrawing(self)) {
        return DDERR_WASSTILLDRAWING;
    }
    // The fill covers every row, so all sources are dropped, which also gives the surface its new
    // version.
    ForgetRowSources(self);
    // Only the low 8 bits of the colour count: 0x1FF fills with 0xFF. The padding at the row ends
    // is filled as well.
    std::fill(self.pixels.begin(), self.pixels.end(),
              static_cast<BYTE>(effects->dwFillColor & PIXEL_MASK));
    return S_OK;
}

HRESULT IDirectDrawSurface7::Flip(IDirectDrawSurface7* targetOverride, DWORD flags)
{
    Surface& self = SurfaceOf(*this);
    HRESULT code = S_OK;
    if (Fails(FailurePoint::Flip, code)) {
        return code;
    }
    if (!self.isPrimary || flags != 0 ||
        (targetOverride != nullptr && targetOverride != self.backBuffer)) {
        return DDERR_INVALIDPARAMS;
    }
    // The back buffer is there for certain, as isPrimary is set only in MakeFlipChain, together
    // with it.
    if (self.lost || self.backBuffer->lost) {
        return DDERR_SURFACELOST;
    }
    if (StillDrawing(self)) {
        return DDERR_WASSTILLDRAWING;
    }
    // Swapping the vectors moves no pixels, and both surface objects stay where they are, so the
    // game's pointers remain good. The back buffer now holds the picture shown before. The row
    // sources must travel with their pixels, or rows would be skipped that hold something else.
    self.pixels.swap(self.backBuffer->pixels);
    self.rowSources.swap(self.backBuffer->rowSources);
    // Each surface now holds other pixels than its version stood for, so both need a new one,
    // though no byte was written.
    NoteWrite(self);
    NoteWrite(*self.backBuffer);
    // Handed over after the swap, so these are the pixels just drawn. Without a palette every
    // index shows as black.
    host::PresentPicture(self.pixels.data(), self.width, self.height, self.pitch,
                         self.palette != nullptr ? self.palette->entries : BLACK_PALETTE,
                         self.rowSources.data());
    return S_OK;
}

// Called on the primary it restores the pair; called on the back buffer, which has no backBuffer
// of its own, it restores that one alone.
HRESULT IDirectDrawSurface7::Restore()
{
    Surface& self = SurfaceOf(*this);
    HRESULT code = S_OK;
    if (Fails(FailurePoint::Restore, code)) {
        return code;
    }
    // When nothing is lost the call succeeds before the host is asked about the two failures
    // below, so those come only to a restore with work to do.
    bool chainLost = self.lost || (self.backBuffer != nullptr && self.backBuffer->lost);
    if (!chainLost) {
        return S_OK;
    }
    if (host::MadeFailure(FailurePoint::ModeSetByAnother, &self, &code)) {
        return code;
    }
    if (host::MadeFailure(FailurePoint::NotInFront, &self, &code)) {
        return code;
    }
    GiveMemoryBack(self);
    if (self.backBuffer != nullptr) {
        GiveMemoryBack(*self.backBuffer);
    }
    return S_OK;
}

// Gives out a pointer to the whole surface's pixels, good until Unlock. The caller must step rows
// by lPitch.
HRESULT IDirectDrawSurface7::Lock(RECT* rect, DDSURFACEDESC2* description, DWORD flags,
                                  HANDLE event)
{
    Surface& self = SurfaceOf(*this);
    HRESULT code = S_OK;
    if (Fails(FailurePoint::Lock, code)) {
        return code;
    }
    if (rect != nullptr || description == nullptr || flags != 0 || event != nullptr ||
        description->dwSize != sizeof(DDSURFACEDESC2)) {
        return DDERR_INVALIDPARAMS;
    }
    if (self.lost) {
        return DDERR_SURFACELOST;
    }
    if (StillDrawing(self)) {
        return DDERR_WASSTILLDRAWING;
    }
    // A surface has either one lock or one device context at a time; GetDC makes the same test
    // from its side.
    if (self.locked || self.openContext != nullptr) {
        return DDERR_SURFACEBUSY;
    }
    // Describe clears lpSurface, so the pointer has to be set after it.
    Describe(self, *description);
    description->lpSurface = self.pixels.data();
    self.locked = true;
    // What is written through the pointer, until the unlock, is not known here.
    ForgetRowSources(self);
    return S_OK;
}

// Asks for no made failure and does not look at lost, so a surface lost while it was locked can
// still be unlocked.
HRESULT IDirectDrawSurface7::Unlock(RECT* rect)
{
    Surface& self = SurfaceOf(*this);
    if (rect != nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    if (!self.locked) {
        return DDERR_NOTLOCKED;
    }
    self.locked = false;
    return S_OK;
}

// Works on a lost or locked surface too, and always gives a null pixel pointer, even during a
// lock.
HRESULT IDirectDrawSurface7::GetSurfaceDesc(DDSURFACEDESC2* description)
{
    HRESULT code = S_OK;
    if (Fails(FailurePoint::GetSurfaceDesc, code)) {
        return code;
    }
    if (description == nullptr || description->dwSize != sizeof(DDSURFACEDESC2)) {
        return DDERR_INVALIDPARAMS;
    }
    Describe(SurfaceOf(*this), *description);
    return S_OK;
}

HRESULT IDirectDrawSurface7::GetDC(HDC* context)
{
    Surface& self = SurfaceOf(*this);
    HRESULT code = S_OK;
    if (context != nullptr) {
        *context = nullptr;
    }
    if (Fails(FailurePoint::GetDC, code)) {
        return code;
    }
    if (context == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    if (self.lost) {
        return DDERR_SURFACELOST;
    }
    if (self.locked || self.openContext != nullptr) {
        return DDERR_SURFACEBUSY;
    }
    // The surface remembers the context for three uses: to refuse a second one or a lock, to know
    // it again in ReleaseDC, and to free it if the surface goes first.
    self.openContext = platform::MakeDeviceContext(&self);
    *context = self.openContext;
    // What is drawn through the context, until it is released, is not known here.
    ForgetRowSources(self);
    return S_OK;
}

HRESULT IDirectDrawSurface7::ReleaseDC(HDC context)
{
    Surface& self = SurfaceOf(*this);
    // Only the context this surface gave out is taken; a second release of it finds openContext
    // null and fails.
    if (context == nullptr || context != self.openContext) {
        return DDERR_INVALIDPARAMS;
    }
    platform::FreeDeviceContext(self.openContext);
    self.openContext = nullptr;
    return S_OK;
}

// Frees at once, without counting references. For a primary the back buffer goes first, while the
// pointer to it can still be read.
ULONG IDirectDrawSurface7::Release()
{
    Surface& self = SurfaceOf(*this);
    if (self.flipPrimary != nullptr) {
        return 1;  // the back buffer goes with its primary
    }
    if (self.backBuffer != nullptr) {
        FreeSurface(self.backBuffer);
    }
    // Must be cleared before the delete, as TestCooperativeLevel and DisplayPalette look through
    // it. An earlier primary that is still alive does not take its place.
    if (displayPrimary == &self) {
        displayPrimary = nullptr;
    }
    FreeSurface(&self);
    return 0;
}

namespace platform {
// Marks all rows as of unknown making and gives the surface a new version, so neither copies into
// it nor copies from it are skipped on old knowledge.
void ForgetRowSources(Surface& surface)
{
    ForgetSourcesOfRows(surface, 0, surface.height);
}

// The colours of the primary made last, or null without a primary or palette. The pointer leads
// into the palette itself and is good only until that is released.
const PALETTEENTRY* DisplayPalette()
{
    if (displayPrimary == nullptr || displayPrimary->palette == nullptr) {
        return nullptr;
    }
    return displayPrimary->palette->entries;
}
}  // namespace platform
