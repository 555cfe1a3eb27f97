// GDI on 8-bit surfaces: image loading, bitmaps, device contexts, the stretch copy and pixels,
// all matching colours to the display palette.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/bmp.h"
#include "platform/ddraw.h"
#include "platform/faults.h"
#include "platform/gdi.h"
#include "platform/gdi_objects.h"
#include "platform/kernel.h"
#include "platform/test_controls.h"

namespace {
// LoadImageA refuses a call with any flag outside this mask.
constexpr UINT LOAD_FLAGS_ALLOWED = LR_CREATEDIBSECTION | LR_LOADFROMFILE;
constexpr LONG BITMAP_BITS_PER_PIXEL = 8;
constexpr int PALETTE_SIZE = 256;

int liveGdiObjects = 0;
// Every context between MakeDeviceContext and FreeDeviceContext. The handle checks and the test
// for selected objects both rest on this list being complete.
std::vector<DeviceContext*> liveContexts;

bool IsLiveContext(HDC context)
{
    // Only the address is compared, so an unknown or deleted handle can be turned down before
    // anything is read through it.
    return context != nullptr &&
           std::find(liveContexts.begin(), liveContexts.end(), context) != liveContexts.end();
}

bool IsSelectedAnywhere(const GdiObject* object)
{
    return std::any_of(liveContexts.begin(), liveContexts.end(), [object](const DeviceContext* dc) {
        return dc->bitmap == object || dc->font == object;
    });
}

COLORREF ColourOf(const PALETTEENTRY& entry)
{
    return RGB(entry.peRed, entry.peGreen, entry.peBlue);
}

int SquaredDistance(const PALETTEENTRY& entry, COLORREF colour)
{
    // The channels are bytes widened to int, so differences may be negative; the largest sum, 3 *
    // 255 * 255 = 195075, fits easily.
    int red = entry.peRed - GetRValue(colour);
    int green = entry.peGreen - GetGValue(colour);
    int blue = entry.peBlue - GetBValue(colour);
    return red * red + green * green + blue * blue;
}

// The colour an index of a surface shows: through the display palette, black without one.
COLORREF DisplayColour(BYTE index)
{
    const PALETTEENTRY* palette = platform::DisplayPalette();
    return palette != nullptr ? ColourOf(palette[index]) : RGB(0, 0, 0);
}

// The pixel at (x, y) of what the context draws on, or null outside it or with nothing to draw on.
BYTE* PixelAt(HDC context, int x, int y)
{
    int width = 0;
    int height = 0;
    int pitch = 0;
    BYTE* pixels = nullptr;
    // A surface takes precedence over a bitmap. Its rows are pitch bytes apart, while a bitmap's
    // rows follow each other without padding, so there the width serves as pitch.
    if (context->surface != nullptr) {
        width = context->surface->width;
        height = context->surface->height;
        pitch = context->surface->pitch;
        pixels = context->surface->pixels.data();
    } else if (context->bitmap != nullptr) {
        width = context->bitmap->width;
        height = context->bitmap->height;
        pitch = width;
        pixels = context->bitmap->pixels.data();
    }
    // Width and height stay 0 when there is nothing to draw on, and the bounds are checked before
    // the address is formed.
    if (pixels == nullptr || x < 0 || y < 0 || x >= width || y >= height) {
        return nullptr;
    }
    return pixels + static_cast<std::size_t>(y) * pitch + x;
}

std::vector<BYTE> ReadWholeFile(const char* path)
{
    std::vector<BYTE> data;
    // Non-blocking, so a named pipe under the name cannot stall the open; only regular files are
    // read.
    int file = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) {
        return data;
    }
    struct stat status {};
    // The open descriptor is examined rather than the path, so the checks apply to the very file
    // that is read. The size limit comes before the buffer is allocated.
    if (fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0 &&
        static_cast<std::uint64_t>(status.st_size) <= platform::MAX_BITMAP_FILE_BYTES) {
        data.resize(static_cast<std::size_t>(status.st_size));
        std::size_t done = 0;
        // read may return fewer bytes than asked for, so it is repeated until the buffer is full.
        // An interrupted call is tried again; an error or an early end stops the loop.
        while (done < data.size()) {
            ssize_t got = read(file, data.data() + done, data.size() - done);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
            done += static_cast<std::size_t>(got);
        }
        // If the file ended early, the unread tail is cut off so that the size counts only bytes
        // really read.
        data.resize(done);
    }
    close(file);
    return data;
}

std::unique_ptr<Bitmap> LoadFromFile(const char* path)
{
    std::vector<BYTE> data = ReadWholeFile(path);
    auto bitmap = std::make_unique<Bitmap>();
    if (!platform::ReadBitmapFile(data.data(), data.size(), *bitmap)) {
        return nullptr;
    }
    return bitmap;
}

std::unique_ptr<Bitmap> LoadFromResource(HINSTANCE instance, const char* name)
{
    HRSRC resource = FindResourceA(instance, name, RT_BITMAP);
    if (resource == nullptr) {
        return nullptr;
    }
    const void* data = LockResource(LoadResource(instance, resource));
    auto bitmap = std::make_unique<Bitmap>();
    if (data == nullptr ||
        !platform::ReadPackedBitmap(static_cast<const BYTE*>(data),
                                    SizeofResource(instance, resource), *bitmap)) {
        return nullptr;
    }
    return bitmap;
}

bool AreaInside(int x, int y, int width, int height, int outerWidth, int outerHeight)
{
    // The sums are made in 64 bits: with x at 2147483647 and a width of 1, an int would overflow
    // before the comparison.
    return x >= 0 && y >= 0 && width > 0 && height > 0 && std::int64_t{x} + width <= outerWidth &&
           std::int64_t{y} + height <= outerHeight;
}

// Nearest-neighbour: each destination pixel takes the source pixel under its centre.
int SampleAt(int destOffset, int sourceLength, int destLength)
{
    // Stretching 2 pixels to 4 takes sources 0, 0, 1, 1; shrinking 4 to 2 takes 1 and 3. For
    // offsets from 0 to destLength - 1 the result stays below sourceLength. The product is 64-bit
    // so that large lengths do not overflow.
    return static_cast<int>((2 * std::int64_t{destOffset} + 1) * sourceLength /
                            (2 * std::int64_t{destLength}));
}
}  // namespace

GdiObject::GdiObject(Kind kind) : kind(kind)
{
    ++liveGdiObjects;
}
GdiObject::GdiObject(const GdiObject& other) : kind(other.kind)
{
    // A copy is destroyed like any other object, so it must be counted too, or the destructor
    // would take the count too low.
    ++liveGdiObjects;
}
GdiObject::~GdiObject()
{
    --liveGdiObjects;
}

namespace platform {
BYTE NearestIndex(const PALETTEENTRY* table, COLORREF colour)
{
    int best = 0;
    int bestDistance = SquaredDistance(table[0], colour);
    // The table must hold 256 entries. An exact match ends the search, and since only a strictly
    // smaller distance replaces the best, the lowest index wins a tie.
    for (int i = 1; i < PALETTE_SIZE && bestDistance > 0; ++i) {
        int distance = SquaredDistance(table[i], colour);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return static_cast<BYTE>(best);
}

HDC MakeDeviceContext(IDirectDrawSurface7* surface)
{
    // A null surface makes a memory context, which draws on whatever bitmap is selected into it.
    // The caller ends the context through FreeDeviceContext, which also takes it off the list.
    auto* context = new DeviceContext();
    context->surface = surface;
    liveContexts.push_back(context);
    return context;
}

void FreeDeviceContext(HDC context)
{
    std::erase(liveContexts, context);
    delete context;
}

BYTE NearestDisplayIndex(COLORREF colour)
{
    const PALETTEENTRY* palette = DisplayPalette();
    // Without a display palette every colour maps to index 0.
    return palette != nullptr ? NearestIndex(palette, colour) : 0;
}
}  // namespace platform

HANDLE LoadImageA(HINSTANCE instance, const char* name, UINT type, int width, int height,
                  UINT flags)
{
    if (platform::OperationFails("LoadImageA", nullptr)) {
        return nullptr;
    }
    if (name == nullptr || type != IMAGE_BITMAP || (flags & ~LOAD_FLAGS_ALLOWED) != 0 ||
        width < 0 || height < 0) {
        return nullptr;
    }
    // The unique_ptr frees the bitmap if the size check below turns it down. A width or height of
    // 0 accepts the bitmap's own.
    std::unique_ptr<Bitmap> bitmap =
        (flags & LR_LOADFROMFILE) != 0 ? LoadFromFile(name) : LoadFromResource(instance, name);
    // Loading at another size than the bitmap's own is not offered.
    if (bitmap == nullptr || (width != 0 && width != bitmap->width) ||
        (height != 0 && height != bitmap->height)) {
        return nullptr;
    }
    // Ownership passes to the caller, who gives the bitmap back through DeleteObject.
    return static_cast<HANDLE>(bitmap.release());
}

// A handle is its object's address, and GdiObject is every object's one base, at its start.
int GetObjectA(HGDIOBJ handle, int size, void* buffer)
{
    const auto* object = static_cast<const GdiObject*>(handle);
    if (object == nullptr || object->kind != GdiObject::Kind::Bitmap || buffer == nullptr ||
        size < static_cast<int>(sizeof(BITMAP))) {
        return 0;
    }
    const auto* bitmap = static_cast<const Bitmap*>(object);
    // Zeroed first, so the fields not set below, bmBits among them, reach the caller as 0 or null.
    BITMAP description{};
    description.bmWidth = bitmap->width;
    description.bmHeight = bitmap->height;
    description.bmWidthBytes = bitmap->width;
    description.bmPlanes = 1;
    description.bmBitsPixel = BITMAP_BITS_PER_PIXEL;
    *static_cast<BITMAP*>(buffer) = description;
    return static_cast<int>(sizeof(BITMAP));
}

HDC CreateCompatibleDC(HDC)
{
    if (platform::OperationFails("CreateCompatibleDC", nullptr)) {
        return nullptr;
    }
    // The context passed in is ignored, as every bitmap here has 8 bits per pixel.
    return platform::MakeDeviceContext(nullptr);
}

HGDIOBJ SelectObject(HDC context, HGDIOBJ handle)
{
    auto* object = static_cast<GdiObject*>(handle);
    if (!IsLiveContext(context) || object == nullptr) {
        return nullptr;
    }
    // Fonts can be selected into both kinds of context, so this comes before the surface check.
    // Whatever is not a font is taken for a bitmap below.
    if (object->kind == GdiObject::Kind::Font) {
        Font* previous = context->font;
        context->font = static_cast<Font*>(object);
        return previous;
    }
    // A surface context draws on the surface's own pixels, never on a bitmap.
    if (context->surface != nullptr) {
        return nullptr;
    }
    Bitmap* previous = context->bitmap;
    context->bitmap = static_cast<Bitmap*>(object);
    return previous;
}

BOOL StretchBlt(HDC dest, int destX, int destY, int destWidth, int destHeight, HDC source,
                int sourceX, int sourceY, int sourceWidth, int sourceHeight, DWORD operation)
{
    if (platform::OperationFails("StretchBlt", nullptr)) {
        return FALSE;
    }
    // Copies go one way only: from a bitmap in a memory context to a surface, with no mirroring by
    // negative sizes.
    if (!IsLiveContext(dest) || !IsLiveContext(source) || dest->surface == nullptr ||
        source->bitmap == nullptr || operation != SRCCOPY || destWidth <= 0 || destHeight <= 0) {
        return FALSE;
    }
    const Bitmap& bitmap = *source->bitmap;
    // The source is not clipped, so it must lie wholly inside the bitmap; the sampling below
    // relies on this to stay within its pixels.
    if (!AreaInside(sourceX, sourceY, sourceWidth, sourceHeight, bitmap.width, bitmap.height)) {
        return FALSE;
    }
    // Each of the bitmap's 256 colours is matched to the display once, which leaves one table
    // lookup per pixel instead of a palette search.
    BYTE displayIndex[PALETTE_SIZE];
    for (int i = 0; i < PALETTE_SIZE; ++i) {
        displayIndex[i] = platform::NearestDisplayIndex(ColourOf(bitmap.colours[i]));
    }
    IDirectDrawSurface7& surface = *dest->surface;
    // Only the part of the destination that lies on the surface is drawn.
    int firstRow = std::max(0, -destY);
    // With destY -10, destHeight 100 and a surface 50 high, rows 10 to 59 are drawn, landing on
    // surface rows 0 to 49. A destination wholly off the surface leaves an empty range, and the
    // call still returns TRUE.
    int lastRow =
        static_cast<int>(std::min<std::int64_t>(destHeight, std::int64_t{surface.height} - destY));
    int firstColumn = std::max(0, -destX);
    int lastColumn =
        static_cast<int>(std::min<std::int64_t>(destWidth, std::int64_t{surface.width} - destX));
    for (int row = firstRow; row < lastRow; ++row) {
        // Sampling uses the full destHeight, not the clipped range, so a picture partly off the
        // surface keeps its scale.
        const BYTE* from =
            bitmap.pixels.data() +
            static_cast<std::size_t>(sourceY + SampleAt(row, sourceHeight, destHeight)) *
                bitmap.width;
        // destX may be negative; the column loop starts at firstColumn, so with destX -5 the first
        // write, at column 5, lands on surface column 0.
        BYTE* to =
            surface.pixels.data() + static_cast<std::size_t>(destY + row) * surface.pitch + destX;
        for (int column = firstColumn; column < lastColumn; ++column) {
            to[column] = displayIndex[from[sourceX + SampleAt(column, sourceWidth, destWidth)]];
        }
    }
    return TRUE;
}

BOOL DeleteDC(HDC context)
{
    // Only memory contexts end here; one made for a surface is refused. Once the context is off
    // the list it no longer holds its bitmap and font, and DeleteObject will accept them.
    if (!IsLiveContext(context) || context->surface != nullptr) {
        return FALSE;
    }
    platform::FreeDeviceContext(context);
    return TRUE;
}

// As GDI does, an object still selected into a context is not deleted.
BOOL DeleteObject(HGDIOBJ handle)
{
    auto* object = static_cast<GdiObject*>(handle);
    if (object == nullptr || IsSelectedAnywhere(object)) {
        return FALSE;
    }
    delete object;
    return TRUE;
}

COLORREF GetPixel(HDC context, int x, int y)
{
    if (platform::OperationFails("GetPixel", nullptr) || !IsLiveContext(context)) {
        return CLR_INVALID;
    }
    BYTE* pixel = PixelAt(context, x, y);
    if (pixel == nullptr) {
        return CLR_INVALID;
    }
    // A surface's index is read through the display palette, a bitmap's through its own colour
    // table. PixelAt found a pixel, so without a surface there is a bitmap.
    return context->surface != nullptr ? DisplayColour(*pixel)
                                       : ColourOf(context->bitmap->colours[*pixel]);
}

// On a surface the nearest display entry; in a bitmap the nearest entry of its own table.
COLORREF SetPixel(HDC context, int x, int y, COLORREF colour)
{
    if (platform::OperationFails("SetPixel", nullptr) || !IsLiveContext(context)) {
        return CLR_INVALID;
    }
    BYTE* pixel = PixelAt(context, x, y);
    if (pixel == nullptr) {
        return CLR_INVALID;
    }
    if (context->surface != nullptr) {
        *pixel = platform::NearestDisplayIndex(colour);
        // The answer is the colour really stored, which may differ from the one asked for.
        return DisplayColour(*pixel);
    }
    *pixel = platform::NearestIndex(context->bitmap->colours, colour);
    return ColourOf(context->bitmap->colours[*pixel]);
}

namespace testing_controls {
// Bitmaps and fonts not deleted, memory contexts not deleted, surface contexts not released.
int LiveGdiObjects()
{
    // Objects are counted by GdiObject's constructors and destructor, contexts by their list.
    return liveGdiObjects + static_cast<int>(liveContexts.size());
}
}  // namespace testing_controls
