// The DirectDraw objects: the one display mode, 8-bit surfaces in memory with their flip chain,
// the palette, and the test controls that lose surfaces or keep them busy.
#include <algorithm>
#include <cstring>

#include "platform/ddraw.h"
#include "platform/faults.h"
#include "platform/gdi_objects.h"
#include "platform/host.h"
#include "platform/reset.h"
#include "platform/test_controls.h"

namespace {
// Keeps each surface as a vector of 8-bit pixels and answers the DirectDraw calls on it.
// CreateSurface makes either a 640x480 primary with its back buffer or a plain offscreen surface;
// BltFast copies between surfaces, Blt fills one, and Flip swaps the primary's pixels with the
// back buffer's and hands them to the host with the primary's palette. The drawing calls look in
// turn for a made failure, bad arguments, a lost surface and a busy one. Surfaces and palettes are
// listed while they live, so that the test controls can reach the surfaces and both can be
// counted.
constexpr DWORD DISPLAY_WIDTH = 640;
constexpr DWORD DISPLAY_HEIGHT = 480;
constexpr DWORD DISPLAY_BITS = 8;
constexpr DWORD DISPLAY_REFRESH = 60;
constexpr DWORD DEFAULT_REFRESH = 0;
// Both required bits must be set, DDSCL_ALLOWREBOOT may be added, and another bit makes
// SetCooperativeLevel refuse.
constexpr DWORD COOPERATIVE_REQUIRED = DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE;
constexpr DWORD COOPERATIVE_ALLOWED = COOPERATIVE_REQUIRED | DDSCL_ALLOWREBOOT;

// Compared for equality, not as a mask, so a description with one flag more or less is refused.
constexpr DWORD PRIMARY_FLAGS = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
constexpr DWORD PRIMARY_CAPS = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
constexpr DWORD PRIMARY_BACK_BUFFERS = 1;
constexpr DWORD OFFSCREEN_FLAGS = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
// Keeps sizes within an int: the largest surface has 16384 x 16384 = 268435456 bytes.
constexpr DWORD MAX_SURFACE_SIDE = 16384;
constexpr DWORD DESCRIBED_FLAGS = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;

constexpr DWORD PIXEL_MASK = 0xFF;
// Rows start on 4-byte boundaries, so a 32-bit read at the first pixel stays inside the surface.
constexpr DWORD PITCH_ALIGNMENT = 4;
// Blt only fills and BltFast only copies, with or without a colour key; a flag outside these sets
// is answered with DDERR_INVALIDPARAMS.
constexpr DWORD BLT_ALLOWED = DDBLT_COLORFILL | DDBLT_WAIT;
constexpr DWORD BLTFAST_ALLOWED = DDBLTFAST_SRCCOLORKEY;
// What a restored surface holds until it is drawn again: a byte no art is likely to show as a
// whole screen, so a missing redraw is plain to see.
constexpr BYTE RESTORED_GARBAGE = 0xCD;

// What Flip shows through while the primary has no palette: every index comes out black.
constexpr PALETTEENTRY BLACK_PALETTE[256] = {};

int liveDirectDraws = 0;
// Every surface made and not released, back buffers among them.
std::vector<IDirectDrawSurface7*> liveSurfaces;
std::vector<IDirectDrawPalette*> livePalettes;
// The primary surface made last: its palette is the one the display shows.
IDirectDrawSurface7* displayPrimary = nullptr;
// While set, Restore fails for every lost surface; refusesRestore does the same for a single one.
bool restoreFails = false;

// The new surface starts filled with index 0 and enters liveSurfaces here, the list FreeSurface
// takes it out of.
IDirectDrawSurface7* MakeSurface(DWORD width, DWORD height)
{
    auto* surface = new IDirectDrawSurface7();
    surface->width = static_cast<int>(width);
    surface->height = static_cast<int>(height);
    // Rounds up to the next multiple of 4: a width of 641 gives (641 + 3) / 4 * 4 = 644, while 640
    // stays 640.
    DWORD pitch = (width + PITCH_ALIGNMENT - 1) / PITCH_ALIGNMENT * PITCH_ALIGNMENT;
    surface->pitch = static_cast<int>(pitch);
    surface->pixels.assign(static_cast<std::size_t>(pitch) * height, 0);
    liveSurfaces.push_back(surface);
    return surface;
}

IDirectDrawSurface7* MakeFlipChain()
{
    IDirectDrawSurface7* primary = MakeSurface(DISPLAY_WIDTH, DISPLAY_HEIGHT);
    IDirectDrawSurface7* back = MakeSurface(DISPLAY_WIDTH, DISPLAY_HEIGHT);
    primary->isPrimary = true;
    primary->backBuffer = back;
    // The link back marks the surface as half of a chain: Release leaves it to its primary, and
    // the live count passes over it.
    back->flipPrimary = primary;
    displayPrimary = primary;
    return primary;
}

void FreeSurface(IDirectDrawSurface7* surface)
{
    // A context still open was made for this surface, so it must go before the surface does.
    if (surface->openContext != nullptr) {
        platform::FreeDeviceContext(surface->openContext);
    }
    // Taken off the list before deletion, as the palette's Release and the test controls follow
    // every pointer in it.
    std::erase(liveSurfaces, surface);
    delete surface;
}

bool IsPrimaryDescription(const DDSURFACEDESC2& description)
{
    return description.dwFlags == PRIMARY_FLAGS && description.ddsCaps.dwCaps == PRIMARY_CAPS &&
           description.dwBackBufferCount == PRIMARY_BACK_BUFFERS;
}

bool IsOffscreenDescription(const DDSURFACEDESC2& description)
{
    // The sides are unsigned, so the lower bounds only shut out zero, which would leave a surface
    // without pixels.
    return description.dwFlags == OFFSCREEN_FLAGS &&
           description.ddsCaps.dwCaps == DDSCAPS_OFFSCREENPLAIN && description.dwWidth >= 1 &&
           description.dwWidth <= MAX_SURFACE_SIDE && description.dwHeight >= 1 &&
           description.dwHeight <= MAX_SURFACE_SIDE;
}

void Describe(const IDirectDrawSurface7& surface, DDSURFACEDESC2& description)
{
    description.dwFlags = DESCRIBED_FLAGS;
    description.dwWidth = static_cast<DWORD>(surface.width);
    description.dwHeight = static_cast<DWORD>(surface.height);
    description.lPitch = surface.pitch;
    // Null unless the surface is being locked: Lock puts the pixel address in after this call.
    description.lpSurface = nullptr;
    description.ddpfPixelFormat.dwRGBBitCount = DISPLAY_BITS;
    description.ddsCaps.dwCaps = surface.isPrimary ? PRIMARY_CAPS : DDSCAPS_OFFSCREENPLAIN;
}

// One busy answer used up, if the test left any.
bool TakeBusyCall(IDirectDrawSurface7& surface)
{
    if (surface.busyCalls <= 0) {
        return false;
    }
    --surface.busyCalls;
    return true;
}

// Inside the source, neither empty nor inverted, and fitting the destination at (x, y).
bool CopyFits(const RECT& rect, const IDirectDrawSurface7& source, DWORD x, DWORD y,
              const IDirectDrawSurface7& dest)
{
    if (rect.left < 0 || rect.top < 0 || rect.left >= rect.right || rect.top >= rect.bottom ||
        rect.right > source.width || rect.bottom > source.height) {
        return false;
    }
    // In 64 bits a huge x cannot wrap round to a small sum. With a 640-pixel destination, a
    // 40-pixel copy fits at x = 600 (640 <= 640) but not at 601; nothing is clipped.
    std::int64_t width = std::int64_t{rect.right} - rect.left;
    std::int64_t height = std::int64_t{rect.bottom} - rect.top;
    return std::int64_t{x} + width <= dest.width && std::int64_t{y} + height <= dest.height;
}

// Each side steps by its own pitch, since surfaces of different widths have different row lengths.
// The memory must not overlap.
void CopyRows(BYTE* dest, int destPitch, const BYTE* source, int sourcePitch, int width, int rows)
{
    for (int row = 0; row < rows; ++row) {
        std::memcpy(dest + row * destPitch, source + row * sourcePitch, width);
    }
}

// Written as a select of every byte, not a skip, so the compiler can do many pixels at a time.
void CopyRowKeyed(BYTE* __restrict dest, const BYTE* __restrict source, int width, BYTE key)
{
    for (int x = 0; x < width; ++x) {
        BYTE pixel = source[x];
        // Where the source shows the key, the destination byte is written back unchanged.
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

void GiveMemoryBack(IDirectDrawSurface7& surface)
{
    // A surface that was not lost keeps its picture, so restoring a chain spoils only the half
    // that lost its memory.
    if (surface.lost) {
        std::fill(surface.pixels.begin(), surface.pixels.end(), RESTORED_GARBAGE);
        surface.lost = false;
    }
}
}  // namespace

HRESULT DirectDrawCreateEx(GUID* device, void** object, REFIID interfaceId, void* outer)
{
    HRESULT code = S_OK;
    // Cleared before the first way out, so a caller finds null after any failure.
    if (object != nullptr) {
        *object = nullptr;
    }
    if (platform::OperationFails("DirectDrawCreateEx", &code)) {
        return code;
    }
    if (device != nullptr || object == nullptr || outer != nullptr ||
        interfaceId.value != IID_IDirectDraw7.value) {
        return DDERR_INVALIDPARAMS;
    }
    *object = new IDirectDraw7();
    ++liveDirectDraws;
    return S_OK;
}

HRESULT IDirectDraw7::SetCooperativeLevel(HWND window, DWORD flags)
{
    HRESULT code = S_OK;
    if (platform::OperationFails("SetCooperativeLevel", &code)) {
        return code;
    }
    // Only checks its arguments; neither the window nor the flags are kept.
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
    if (platform::OperationFails("SetDisplayMode", &code)) {
        return code;
    }
    if (flags != 0) {
        return DDERR_INVALIDPARAMS;
    }
    // 640x480 in 8 bits is accepted at 60 or at 0, the default rate; 75 would get
    // DDERR_INVALIDMODE. Nothing is switched here.
    bool offered = width == DISPLAY_WIDTH && height == DISPLAY_HEIGHT &&
                   bitsPerPixel == DISPLAY_BITS &&
                   (refreshRate == DEFAULT_REFRESH || refreshRate == DISPLAY_REFRESH);
    return offered ? S_OK : DDERR_INVALIDMODE;
}

HRESULT IDirectDraw7::CreateSurface(DDSURFACEDESC2* description, IDirectDrawSurface7** surface,
                                    void* outer)
{
    HRESULT code = S_OK;
    if (surface != nullptr) {
        *surface = nullptr;
    }
    if (platform::OperationFails("CreateSurface", &code)) {
        return code;
    }
    // The caller must have set dwSize; it is checked before the other fields are read.
    if (description == nullptr || surface == nullptr || outer != nullptr ||
        description->dwSize != sizeof(DDSURFACEDESC2)) {
        return DDERR_INVALIDPARAMS;
    }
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
    if (platform::OperationFails("CreatePalette", &code)) {
        return code;
    }
    if (flags != DDPCAPS_8BIT || entries == nullptr || palette == nullptr || outer != nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    auto* made = new IDirectDrawPalette();
    // The entries are copied, so later changes to the caller's array do not reach the palette.
    // That array must hold a full palette.
    std::copy(entries, entries + std::size(made->entries), made->entries);
    livePalettes.push_back(made);
    *palette = made;
    return S_OK;
}

ULONG IDirectDraw7::Release()
{
    // No references are counted: the first Release deletes the object. Surfaces and palettes made
    // through it live on until their own Release.
    --liveDirectDraws;
    delete this;
    return 0;
}

ULONG IDirectDrawPalette::Release()
{
    // Surfaces hold plain pointers to their palette; left in place, they would make Flip and
    // DisplayPalette read freed memory.
    for (IDirectDrawSurface7* surface : liveSurfaces) {
        if (surface->palette == this) {
            surface->palette = nullptr;
        }
    }
    std::erase(livePalettes, this);
    delete this;
    return 0;
}

HRESULT IDirectDrawSurface7::GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** attached)
{
    HRESULT code = S_OK;
    if (attached != nullptr) {
        *attached = nullptr;
    }
    if (platform::OperationFails("GetAttachedSurface", &code)) {
        return code;
    }
    // Only a primary has a back buffer, so offscreen surfaces and the back buffer itself are
    // refused here. The pointer handed out stays owned by the primary.
    if (caps == nullptr || attached == nullptr || caps->dwCaps != DDSCAPS_BACKBUFFER ||
        backBuffer == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *attached = backBuffer;
    return S_OK;
}

HRESULT IDirectDrawSurface7::SetPalette(IDirectDrawPalette* newPalette)
{
    HRESULT code = S_OK;
    if (platform::OperationFails("SetPalette", &code)) {
        return code;
    }
    // The surface does not own the palette, and null takes it off. The picture is not presented
    // again here; the host gets the new colours with the next Flip.
    palette = newPalette;
    return S_OK;
}

HRESULT IDirectDrawSurface7::SetColorKey(DWORD flags, DDCOLORKEY* key)
{
    HRESULT code = S_OK;
    if (platform::OperationFails("SetColorKey", &code)) {
        return code;
    }
    // A key is one colour, so low and high must be equal; a range is refused.
    if (flags != DDCKEY_SRCBLT || key == nullptr ||
        key->dwColorSpaceLowValue != key->dwColorSpaceHighValue) {
        return DDERR_INVALIDPARAMS;
    }
    hasSourceKey = true;
    sourceKey = key->dwColorSpaceLowValue;
    return S_OK;
}

HRESULT IDirectDrawSurface7::BltFast(DWORD x, DWORD y, IDirectDrawSurface7* source,
                                     RECT* sourceRect, DWORD flags)
{
    HRESULT code = S_OK;
    if (platform::OperationFails("BltFast", &code)) {
        return code;
    }
    // A surface may not be copied onto itself, because the row copies below rely on memory that
    // does not overlap.
    if (source == nullptr || source == this || sourceRect == nullptr ||
        (flags & ~BLTFAST_ALLOWED) != 0) {
        return DDERR_INVALIDPARAMS;
    }
    if (lost || source->lost) {
        return DDERR_SURFACELOST;
    }
    // Only the destination's busy count matters; a busy source can still be read.
    if (TakeBusyCall(*this)) {
        return DDERR_WASSTILLDRAWING;
    }
    if (!CopyFits(*sourceRect, *source, x, y, *this)) {
        return DDERR_INVALIDRECT;
    }
    // With a pitch of 640, the pixel at x = 10, y = 2 lies at byte 2 * 640 + 10 = 1290. CopyFits
    // has already proved that the offsets lie inside both surfaces.
    BYTE* to = pixels.data() + static_cast<std::size_t>(y) * pitch + x;
    const BYTE* from = source->pixels.data() +
                       static_cast<std::size_t>(sourceRect->top) * source->pitch + sourceRect->left;
    int copyWidth = sourceRect->right - sourceRect->left;
    int copyRows = sourceRect->bottom - sourceRect->top;
    // A key beyond the 8 bits of a pixel matches no pixel, so the copy is whole.
    bool keyed = (flags & DDBLTFAST_SRCCOLORKEY) != 0 && source->hasSourceKey &&
                 source->sourceKey <= PIXEL_MASK;
    if (keyed) {
        CopyRowsKeyed(to, pitch, from, source->pitch, copyWidth, copyRows,
                      static_cast<BYTE>(source->sourceKey));
    } else {
        CopyRows(to, pitch, from, source->pitch, copyWidth, copyRows);
    }
    return S_OK;
}

HRESULT IDirectDrawSurface7::Blt(RECT* destRect, IDirectDrawSurface7* source, RECT* sourceRect,
                                 DWORD flags, DDBLTFX* effects)
{
    HRESULT code = S_OK;
    if (platform::OperationFails("Blt", &code)) {
        return code;
    }
    // Only a fill of the whole surface is offered: rectangles and a source must be null.
    if (destRect != nullptr || source != nullptr || sourceRect != nullptr ||
        (flags & DDBLT_COLORFILL) == 0 || (flags & ~BLT_ALLOWED) != 0 || effects == nullptr ||
        effects->dwSize != sizeof(DDBLTFX)) {
        return DDERR_INVALIDPARAMS;
    }
    if (lost) {
        return DDERR_SURFACELOST;
    }
    // Waiting uses up all the busy answers at once, so the fill goes ahead; without the flag each
    // call uses up one and fails.
    if ((flags & DDBLT_WAIT) != 0) {
        busyCalls = 0;
    } else if (TakeBusyCall(*this)) {
        return DDERR_WASSTILLDRAWING;
    }
    // Fills the padding at the row ends too, and keeps the low 8 bits of the colour: 0x1FF fills
    // with 0xFF.
    std::fill(pixels.begin(), pixels.end(), static_cast<BYTE>(effects->dwFillColor & PIXEL_MASK));
    return S_OK;
}

HRESULT IDirectDrawSurface7::Flip(IDirectDrawSurface7* targetOverride, DWORD flags)
{
    HRESULT code = S_OK;
    if (platform::OperationFails("Flip", &code)) {
        return code;
    }
    if (!isPrimary || flags != 0 || (targetOverride != nullptr && targetOverride != backBuffer)) {
        return DDERR_INVALIDPARAMS;
    }
    if (lost || backBuffer->lost) {
        return DDERR_SURFACELOST;
    }
    if (TakeBusyCall(*this)) {
        return DDERR_WASSTILLDRAWING;
    }
    // Swaps the vectors' storage without copying pixels, which works because both halves have the
    // same size and pitch. The back buffer now holds the previous picture, and a pixel address
    // taken earlier belongs to the other half.
    pixels.swap(backBuffer->pixels);
    host::PresentPicture(pixels.data(), pitch,
                         palette != nullptr ? palette->entries : BLACK_PALETTE);
    return S_OK;
}

HRESULT IDirectDrawSurface7::Restore()
{
    HRESULT code = S_OK;
    if (platform::OperationFails("Restore", &code)) {
        return code;
    }
    // On a primary this covers both halves, so one call brings the chain back; on another surface
    // it covers only itself. With nothing lost the answer is S_OK, even when restoring is set to
    // fail.
    bool chainLost = lost || (backBuffer != nullptr && backBuffer->lost);
    if (!chainLost) {
        return S_OK;
    }
    if (restoreFails || refusesRestore) {
        return DDERR_WRONGMODE;
    }
    GiveMemoryBack(*this);
    if (backBuffer != nullptr) {
        GiveMemoryBack(*backBuffer);
    }
    return S_OK;
}

HRESULT IDirectDrawSurface7::Lock(RECT* rect, DDSURFACEDESC2* description, DWORD flags,
                                  HANDLE event)
{
    HRESULT code = S_OK;
    if (platform::OperationFails("Lock", &code)) {
        return code;
    }
    if (rect != nullptr || description == nullptr || flags != 0 || event != nullptr ||
        description->dwSize != sizeof(DDSURFACEDESC2)) {
        return DDERR_INVALIDPARAMS;
    }
    if (lost) {
        return DDERR_SURFACELOST;
    }
    if (TakeBusyCall(*this)) {
        return DDERR_WASSTILLDRAWING;
    }
    // A lock and a device context shut each other out, and neither can be taken twice.
    if (locked || openContext != nullptr) {
        return DDERR_SURFACEBUSY;
    }
    // Describe sets lpSurface to null, so the pixel address must be filled in after it.
    Describe(*this, *description);
    description->lpSurface = pixels.data();
    locked = true;
    return S_OK;
}

HRESULT IDirectDrawSurface7::Unlock(RECT* rect)
{
    // Lock takes the whole surface only, so there is no rectangle to give back. A surface lost
    // while locked can still be unlocked.
    if (rect != nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    if (!locked) {
        return DDERR_NOTLOCKED;
    }
    locked = false;
    return S_OK;
}

HRESULT IDirectDrawSurface7::GetSurfaceDesc(DDSURFACEDESC2* description)
{
    HRESULT code = S_OK;
    if (platform::OperationFails("GetSurfaceDesc", &code)) {
        return code;
    }
    if (description == nullptr || description->dwSize != sizeof(DDSURFACEDESC2)) {
        return DDERR_INVALIDPARAMS;
    }
    // Works on a lost surface too, since only its sizes and kind are read.
    Describe(*this, *description);
    return S_OK;
}

HRESULT IDirectDrawSurface7::GetDC(HDC* context)
{
    HRESULT code = S_OK;
    if (context != nullptr) {
        *context = nullptr;
    }
    if (platform::OperationFails("GetDC", &code)) {
        return code;
    }
    if (context == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    if (lost) {
        return DDERR_SURFACELOST;
    }
    if (locked || openContext != nullptr) {
        return DDERR_SURFACEBUSY;
    }
    openContext = platform::MakeDeviceContext(this);
    *context = openContext;
    return S_OK;
}

HRESULT IDirectDrawSurface7::ReleaseDC(HDC context)
{
    // The null test is needed because openContext is null when none is open, and a null argument
    // would match it.
    if (context == nullptr || context != openContext) {
        return DDERR_INVALIDPARAMS;
    }
    platform::FreeDeviceContext(openContext);
    openContext = nullptr;
    return S_OK;
}

ULONG IDirectDrawSurface7::Release()
{
    if (flipPrimary != nullptr) {
        return 1;  // the back buffer goes with its primary
    }
    // The back buffer is freed first, while the primary's pointer to it is still there.
    if (backBuffer != nullptr) {
        FreeSurface(backBuffer);
    }
    // Without this, DisplayPalette would go on reading a deleted surface.
    if (displayPrimary == this) {
        displayPrimary = nullptr;
    }
    FreeSurface(this);
    return 0;
}

namespace platform {
// Points into the live palette, so it holds good only until that palette is released.
const PALETTEENTRY* DisplayPalette()
{
    if (displayPrimary == nullptr || displayPrimary->palette == nullptr) {
        return nullptr;
    }
    return displayPrimary->palette->entries;
}

void ResetSurfaces()
{
    // Clears the test settings but frees nothing. A lost surface comes back with its old pixels,
    // as only Restore overwrites them.
    for (IDirectDrawSurface7* surface : liveSurfaces) {
        surface->lost = false;
        surface->refusesRestore = false;
        surface->busyCalls = 0;
    }
    restoreFails = false;
}
}  // namespace platform

namespace testing_controls {
void LoseAllSurfaces()
{
    for (IDirectDrawSurface7* surface : liveSurfaces) {
        // Back buffers are marked too. The pixels stay as they are until Restore fills them with
        // RESTORED_GARBAGE.
        surface->lost = true;
    }
}

void SetRestoreFails(bool fails)
{
    restoreFails = fails;
}

void SetSurfaceRestoreFails(IDirectDrawSurface7* surface, bool fails)
{
    // Restore looks at this mark only on the surface it is called on, so for a flip chain it
    // belongs on the primary.
    surface->refusesRestore = fails;
}

void MakeSurfaceBusy(IDirectDrawSurface7* surface, int calls)
{
    // With calls = 2, the next two drawing attempts answer DDERR_WASSTILLDRAWING and the third
    // goes through.
    surface->busyCalls = calls;
}

// The DirectDraw objects, each surface and each palette; a flip chain counts once.
int LiveDirectDrawObjects()
{
    // Leaving out surfaces with a flipPrimary makes a chain count once: one DirectDraw object, one
    // chain, two offscreen surfaces and one palette give 1 + 3 + 1 = 5.
    auto chainsAndOffscreen = std::count_if(
        liveSurfaces.begin(), liveSurfaces.end(),
        [](const IDirectDrawSurface7* surface) { return surface->flipPrimary == nullptr; });
    return liveDirectDraws + static_cast<int>(chainsAndOffscreen) +
           static_cast<int>(livePalettes.size());
}
}  // namespace testing_controls
