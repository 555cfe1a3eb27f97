// Moving the bitmap art into DirectDraw objects: surfaces, the palette and colour keys.
#include "display/bitmaps.h"

#include <algorithm>
#include <cstdint>

#include "platform/kernel.h"

namespace {
// Bitmaps are found by name, as a resource of the module or else a file, and their pictures and
// colour tables are handed to DirectDraw. Pictures go through GDI: LoadNamedImage yields a bitmap
// and DDCopyBitmap stretches it over a surface, both for a new surface and for one being refilled.
// Palettes skip GDI: the colour table is parsed from the raw bytes over a ramp laid down first.
// Colour keys depend on how GDI maps a colour on the surface itself, so a pixel is written, read
// back under a lock and restored. The palette must be attached before pictures are copied or keys
// matched.
constexpr int PALETTE_ENTRIES = 256;
constexpr int OWN_SIZE = 0;
// A bitmap file starts with this header; a bitmap resource does not and begins directly with the
// info header.
constexpr std::size_t FILE_HEADER_SIZE = 14;
constexpr std::size_t INFO_HEADER_SIZE = 40;
// This offset and the next count from the start of the info header, not of the file.
constexpr std::size_t BIT_COUNT_OFFSET = 14;
constexpr std::size_t COLOURS_USED_OFFSET = 32;
constexpr std::size_t TABLE_ENTRY_SIZE = 4;
constexpr std::size_t TABLE_SIZE = PALETTE_ENTRIES * TABLE_ENTRY_SIZE;
constexpr DWORD MAX_TABLE_BITS = 8;
// RGBQUAD byte order.
constexpr std::size_t QUAD_BLUE = 0;
constexpr std::size_t QUAD_GREEN = 1;
constexpr std::size_t QUAD_RED = 2;
constexpr std::size_t QUAD_RESERVED = 3;
constexpr int BITS_PER_BYTE = 8;
constexpr DWORD WIDEST_PIXEL_BITS = 32;

// The 3-3-2 ramp that stands wherever no colour table gives a colour.
constexpr int RAMP_RED_SHIFT = 5;
constexpr int RAMP_GREEN_SHIFT = 2;
constexpr int RAMP_RED_GREEN_MASK = 7;
constexpr int RAMP_BLUE_MASK = 3;
constexpr int FULL_INTENSITY = 255;

// The three info header fields the colour table depends on, widened to DWORD; bitCount takes two
// bytes in the data.
struct InfoHeader {
    DWORD size;
    DWORD bitCount;
    DWORD coloursUsed;
};

// Builds the value from the last byte down, so the first byte ends lowest: 34 12 (hex) gives 0x12,
// then 0x1234. Reading by bytes needs no alignment. A count above four would push the high bytes
// out of the DWORD.
DWORD ReadLittle(const BYTE* bytes, std::size_t count)
{
    DWORD value = 0;
    for (std::size_t i = count; i-- > 0;) {
        value = (value << BITS_PER_BYTE) | bytes[i];
    }
    return value;
}

// Reads as far as byte 36 of the header without checking, so callers make sure that
// INFO_HEADER_SIZE bytes are there first.
InfoHeader ReadInfoHeader(const BYTE* header)
{
    return {ReadLittle(header, sizeof(DWORD)), ReadLittle(header + BIT_COUNT_OFFSET, sizeof(WORD)),
            ReadLittle(header + COLOURS_USED_OFFSET, sizeof(DWORD))};
}

// The entries a header announces; a table can hold no more than the palette takes.
std::size_t ColourCount(const InfoHeader& header)
{
    // Deeper pixels hold colours, not indexes. Leaving here also keeps the shift below at 8 or
    // less.
    if (header.bitCount > MAX_TABLE_BITS) {
        return 0;
    }
    // Zero colours used means the full table for the depth: 4 bits give 16 entries, 8 bits give
    // 256.
    DWORD count = header.coloursUsed != 0 ? header.coloursUsed : DWORD{1} << header.bitCount;
    return std::min<std::size_t>(count, PALETTE_ENTRIES);
}

// Scales 0..maximum onto 0..255, rounding down; multiplying first keeps the precision, so 3 of 7
// gives 765 / 7 = 109.
BYTE RampLevel(int level, int maximum)
{
    return static_cast<BYTE>(level * FULL_INTENSITY / maximum);
}

// The index's bits are read as rrrgggbb. Index 77 is 010 011 01: red 2 of 7 gives 72, green 3 of 7
// gives 109, blue 1 of 3 gives 85.
void FillRamp(PALETTEENTRY* entries)
{
    for (int i = 0; i < PALETTE_ENTRIES; ++i) {
        entries[i].peRed =
            RampLevel((i >> RAMP_RED_SHIFT) & RAMP_RED_GREEN_MASK, RAMP_RED_GREEN_MASK);
        entries[i].peGreen =
            RampLevel((i >> RAMP_GREEN_SHIFT) & RAMP_RED_GREEN_MASK, RAMP_RED_GREEN_MASK);
        entries[i].peBlue = RampLevel(i & RAMP_BLUE_MASK, RAMP_BLUE_MASK);
        entries[i].peFlags = 0;
    }
}

// A resource's entries: never past the end of the resource, however its header reads.
void TakeResourceColours(const BYTE* data, DWORD size, PALETTEENTRY* entries)
{
    if (size < INFO_HEADER_SIZE) {
        return;
    }
    InfoHeader header = ReadInfoHeader(data);
    // A header size equal to or beyond the resource's leaves no room for a table, and a larger one
    // would make the unsigned subtraction below wrap round.
    if (header.size < INFO_HEADER_SIZE || header.size >= size) {
        return;
    }
    // Whole entries between the header and the end of the resource: 100 bytes with a 40-byte
    // header hold 15, even if the header announces 256.
    std::size_t held = (size - header.size) / TABLE_ENTRY_SIZE;
    std::size_t count = std::min(ColourCount(header), held);
    const BYTE* table = data + header.size;
    for (std::size_t i = 0; i < count; ++i) {
        const BYTE* quad = table + i * TABLE_ENTRY_SIZE;
        entries[i] = {quad[QUAD_RED], quad[QUAD_GREEN], quad[QUAD_BLUE], 0};
    }
}

void LoadResourceColours(HRSRC resource, PALETTEENTRY* entries)
{
    // A null module means the program's own executable. The locked data belongs to the loaded
    // module, so nothing is freed here.
    const void* data = LockResource(LoadResource(nullptr, resource));
    if (data == nullptr) {
        OutputDebugStringA("lock resource failed\n");
        return;
    }
    TakeResourceColours(static_cast<const BYTE*>(data), SizeofResource(nullptr, resource), entries);
}

// Only whole entries that the file gave replace the ramp, and only those are swapped.
void LoadFileColours(HFILE file, PALETTEENTRY* entries)
{
    BYTE fileHeader[FILE_HEADER_SIZE] = {};
    BYTE infoHeader[INFO_HEADER_SIZE] = {};
    BYTE table[TABLE_SIZE] = {};
    // The reads run in file order, each starting where the last stopped. A file too short for both
    // headers leaves the entries as they were.
    if (_lread(file, fileHeader, sizeof(fileHeader)) != sizeof(fileHeader) ||
        _lread(file, infoHeader, sizeof(infoHeader)) != sizeof(infoHeader)) {
        return;
    }
    UINT tableRead = _lread(file, table, sizeof(table));
    // _lread reports failure as the largest UINT, which is above TABLE_SIZE and so counts as no
    // entries. A partial last entry is dropped: 70 bytes give 17.
    std::size_t entriesRead = tableRead > TABLE_SIZE ? 0 : tableRead / TABLE_ENTRY_SIZE;
    InfoHeader header = ReadInfoHeader(infoHeader);
    std::size_t count = header.size == INFO_HEADER_SIZE ? ColourCount(header) : 0;
    for (std::size_t i = 0; i < entriesRead; ++i) {
        const BYTE* quad = table + i * TABLE_ENTRY_SIZE;
        if (i < count) {
            entries[i] = {quad[QUAD_RED], quad[QUAD_GREEN], quad[QUAD_BLUE], quad[QUAD_RESERVED]};
        } else {
            entries[i] = {quad[0], quad[1], quad[2], quad[3]};
        }
    }
}

// The module's resource first, then a file of the same name.
HBITMAP LoadNamedImage(const char* name, int width, int height)
{
    // The caller owns the bitmap and must delete it. LR_CREATEDIBSECTION keeps the image's own
    // colours instead of converting them to the display's.
    HANDLE image = LoadImageA(GetModuleHandleA(nullptr), name, IMAGE_BITMAP, width, height,
                              LR_CREATEDIBSECTION);
    if (image == nullptr) {
        image = LoadImageA(nullptr, name, IMAGE_BITMAP, width, height,
                           LR_CREATEDIBSECTION | LR_LOADFROMFILE);
    }
    return static_cast<HBITMAP>(image);
}

BITMAP BitmapSize(HBITMAP bitmap)
{
    BITMAP description = {};
    GetObjectA(bitmap, sizeof(description), &description);
    return description;
}

// Only the pixel's own bytes are read, so a surface narrower than four bytes is not read past.
DWORD FirstPixelValue(const DDSURFACEDESC2& description)
{
    // Capped at 32 so that no more than the four bytes a DWORD holds are read.
    DWORD bits = std::min(description.ddpfPixelFormat.dwRGBBitCount, WIDEST_PIXEL_BITS);
    // Rounds up to whole bytes: 15 bits take 2 bytes, 8 bits take 1.
    std::size_t bytes = (bits + BITS_PER_BYTE - 1) / BITS_PER_BYTE;
    // lpSurface is valid only while the surface is locked, so the caller must call this between
    // Lock and Unlock.
    DWORD value = ReadLittle(static_cast<const BYTE*>(description.lpSurface), bytes);
    // Drops bits that are not the pixel's: 15 bits leave the mask 0x7FFF. At 32 bits there is
    // nothing to drop, and shifting a DWORD by its full width would be undefined.
    if (bits < WIDEST_PIXEL_BITS) {
        value &= (DWORD{1} << bits) - 1;
    }
    return value;
}
}  // namespace

IDirectDrawSurface7* DDLoadBitmap(IDirectDraw7* directDraw, const char* name, int width, int height)
{
    HBITMAP bitmap = LoadNamedImage(name, width, height);
    if (bitmap == nullptr) {
        return nullptr;
    }
    // Measured from the loaded bitmap, since a requested width or height of 0 says nothing about
    // the surface needed.
    BITMAP size = BitmapSize(bitmap);
    // No pixel format is given, so the surface takes that of the display mode, which must be set
    // beforehand.
    DDSURFACEDESC2 description = {};
    description.dwSize = sizeof(description);
    description.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    description.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    description.dwWidth = static_cast<DWORD>(size.bmWidth);
    description.dwHeight = static_cast<DWORD>(size.bmHeight);
    IDirectDrawSurface7* surface = nullptr;
    if (directDraw->CreateSurface(&description, &surface, nullptr) != S_OK) {
        DeleteObject(bitmap);
        return nullptr;
    }
    DDCopyBitmap(surface, bitmap, 0, 0, 0, 0);
    DeleteObject(bitmap);
    return surface;
}

HRESULT DDRefreshBitmap(IDirectDrawSurface7* surface, const char* name)
{
    // Loaded at its own size whatever the surface measures; the copy stretches it to fit.
    HBITMAP bitmap = LoadNamedImage(name, OWN_SIZE, OWN_SIZE);
    if (bitmap == nullptr) {
        OutputDebugStringA("handle is null\n");
        return E_FAIL;
    }
    HRESULT result = DDCopyBitmap(surface, bitmap, 0, 0, 0, 0);
    if (result != S_OK) {
        OutputDebugStringA("ddcopybitmap failed\n");
    }
    DeleteObject(bitmap);
    return result;
}

// The source area is stretched over the whole surface.
HRESULT DDCopyBitmap(IDirectDrawSurface7* surface, HBITMAP bitmap, int x, int y, int width,
                     int height)
{
    if (bitmap == nullptr || surface == nullptr) {
        return E_FAIL;
    }
    // A lost surface has no memory to draw into until it is restored. The answer is not examined
    // here; GetDC's result decides whether the copy goes ahead.
    surface->Restore();
    HDC memoryContext = CreateCompatibleDC(nullptr);
    if (memoryContext == nullptr) {
        OutputDebugStringA("createcompatible dc failed\n");
    }
    SelectObject(memoryContext, bitmap);
    BITMAP size = BitmapSize(bitmap);
    int sourceWidth = width == 0 ? size.bmWidth : width;
    int sourceHeight = height == 0 ? size.bmHeight : height;
    DDSURFACEDESC2 description = {};
    description.dwSize = sizeof(description);
    description.dwFlags = DDSD_HEIGHT | DDSD_WIDTH;
    surface->GetSurfaceDesc(&description);
    HDC surfaceContext = nullptr;
    HRESULT result = surface->GetDC(&surfaceContext);
    if (result == S_OK) {
        StretchBlt(surfaceContext, 0, 0, static_cast<int>(description.dwWidth),
                   static_cast<int>(description.dwHeight), memoryContext, x, y, sourceWidth,
                   sourceHeight, SRCCOPY);
        // GetDC keeps the surface locked, so the context must be given back before the surface can
        // be blitted or locked again.
        surface->ReleaseDC(surfaceContext);
    }
    // The context goes before the caller deletes the bitmap, because GDI does not delete a bitmap
    // still selected into one.
    DeleteDC(memoryContext);
    return result;
}

IDirectDrawPalette* DDLoadPalette(IDirectDraw7* directDraw, const char* name)
{
    PALETTEENTRY entries[PALETTE_ENTRIES];
    // Laid down first, so whatever the loaders leave untouched is still a defined colour.
    FillRamp(entries);
    if (name != nullptr) {
        HRSRC resource = FindResourceA(nullptr, name, RT_BITMAP);
        if (resource != nullptr) {
            // Once a resource of that name exists the file is not tried, even if the resource
            // cannot be locked; the ramp then stands.
            LoadResourceColours(resource, entries);
        } else if (HFILE file = _lopen(name, OF_READ); file != HFILE_ERROR) {
            LoadFileColours(file, entries);
            _lclose(file);
        }
    }
    IDirectDrawPalette* made = nullptr;
    if (directDraw->CreatePalette(DDPCAPS_8BIT, entries, &made, nullptr) != S_OK) {
        return nullptr;
    }
    return made;
}

DWORD DDMatchColor(IDirectDrawSurface7* surface, COLORREF colour)
{
    DWORD result = CLR_INVALID;
    COLORREF remembered = CLR_INVALID;
    bool written = false;
    HDC context = nullptr;
    // CLR_INVALID, or a refused context, leaves the pixel alone, and `written` stays false so that
    // nothing is put back later.
    if (colour != CLR_INVALID && surface->GetDC(&context) == S_OK) {
        remembered = GetPixel(context, 0, 0);
        SetPixel(context, 0, 0, colour);
        // Released before Lock, which cannot succeed while the context holds the surface.
        surface->ReleaseDC(context);
        written = true;
    }
    DDSURFACEDESC2 description = {};
    description.dwSize = sizeof(description);
    // Starts as "still drawing" so that the loop runs at least once; it then retries until the
    // surface is free or another answer comes.
    HRESULT locked = DDERR_WASSTILLDRAWING;
    while (locked == DDERR_WASSTILLDRAWING) {
        locked = surface->Lock(nullptr, &description, 0, nullptr);
    }
    if (locked == S_OK) {
        result = FirstPixelValue(description);
        surface->Unlock(nullptr);
    }
    // Runs after Unlock, as GetDC needs the surface unlocked, and also when the lock failed, so
    // the test colour does not stay in the picture.
    if (written && surface->GetDC(&context) == S_OK) {
        SetPixel(context, 0, 0, remembered);
        surface->ReleaseDC(context);
    }
    return result;
}

HRESULT DDSetSourceKey(IDirectDrawSurface7* surface, COLORREF colour)
{
    DDCOLORKEY key = {};
    key.dwColorSpaceLowValue = DDMatchColor(surface, colour);
    // The key is a range with both ends included; equal ends make exactly one pixel value
    // transparent.
    key.dwColorSpaceHighValue = key.dwColorSpaceLowValue;
    return surface->SetColorKey(DDCKEY_SRCBLT, &key);
}
