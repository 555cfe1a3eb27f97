// GDI on 8-bit surfaces: image loading, bitmaps, device contexts, the stretch copy and pixels,
// all matching colours to the display palette.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/standin/bmp.h"
#include "platform/standin/files.h"
#include "platform/gdi.h"
#include "platform/standin/gdi_objects.h"
#include "platform/host/host.h"
#include "platform/kernel.h"
#include "platform/standin/surface.h"

namespace platform {
// Backs GDI calls with 8-bit palette pixels, where a handle is simply the address of its object.
// An image is loaded into a bitmap, selected into a memory context and stretched onto a surface,
// its colours matched to the display palette on the way. The calls that act on a context first
// look it up in the shared list of live contexts, so a context already freed is refused instead of
// followed. Clean-up has an order: the context goes first, because an object still selected into a
// live one cannot be deleted.
int liveGdiObjects = 0;
std::vector<DeviceContext*> liveContexts;
}  // namespace platform

namespace {
using platform::liveContexts;
using platform::liveGdiObjects;

constexpr UINT LOAD_FLAGS_ALLOWED = LR_CREATEDIBSECTION | LR_LOADFROMFILE;
constexpr LONG BITMAP_BITS_PER_PIXEL = 8;

// Searches by address alone and never reads through the handle, so a dangling pointer can be
// tested here.
bool IsLiveContext(HDC context)
{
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

// Each difference is at most 255 either way, so the sum is at most 195075 and fits an int. No root
// is taken, since the result is only compared with other squares.
int SquaredDistance(const PALETTEENTRY& entry, COLORREF colour)
{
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

// The pixel at (x, y) of what the target holds, or null outside it or with nothing to draw on.
BYTE* PixelAt(const platform::DrawingTarget& target, int x, int y)
{
    if (target.pixels == nullptr || x < 0 || y < 0 || x >= target.width || y >= target.height) {
        return nullptr;
    }
    // The row is widened before the multiplication so that the offset is computed in size_t, not
    // int.
    return target.pixels + static_cast<std::size_t>(y) * target.pitch + x;
}

// The colour an index shows on the target.
COLORREF ColourOn(const platform::DrawingTarget& target, BYTE index)
{
    return target.colours != nullptr ? ColourOf(target.colours[index]) : DisplayColour(index);
}

bool MadeToFail(host::FailurePoint point)
{
    return host::MadeFailure(point, nullptr, nullptr);
}

std::unique_ptr<Bitmap> LoadFromFile(const char* path)
{
    std::vector<BYTE> data = platform::ReadWholeFile(path, platform::MAX_BITMAP_FILE_BYTES);
    auto bitmap = std::make_unique<Bitmap>();
    // On failure the unique_ptr destroys the partly filled bitmap, which also takes it off the
    // live count.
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

// The sums are made in 64 bits, so a large offset plus a large width cannot wrap round and pass.
// An area that ends exactly on the outer edge is inside.
bool AreaInside(int x, int y, int width, int height, int outerWidth, int outerHeight)
{
    return x >= 0 && y >= 0 && width > 0 && height > 0 && std::int64_t{x} + width <= outerWidth &&
           std::int64_t{y} + height <= outerHeight;
}

// Nearest-neighbour: each destination pixel takes the source pixel under its centre.
int SampleAt(int destOffset, int sourceLength, int destLength)
{
    // The centre of destination pixel d is d + 1/2; doubling both sides keeps it in whole numbers.
    // Stretching 2 pixels to 4 gives sources 0, 0, 1, 1; shrinking 4 to 2 gives 1 and 3. For
    // offsets below destLength the result stays below sourceLength, so no further clamp is needed.
    return static_cast<int>((2 * std::int64_t{destOffset} + 1) * sourceLength /
                            (2 * std::int64_t{destLength}));
}
}  // namespace

GdiObject::GdiObject(Kind kind) : kind(kind)
{
    ++liveGdiObjects;
}
// A copy is destroyed like any other object, so it has to be counted too, or the total would fall
// too low.
GdiObject::GdiObject(const GdiObject& other) : kind(other.kind)
{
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
    // Stops early at an exact match, as nothing can be nearer. The strict comparison below keeps
    // the lowest index when two entries are equally near.
    for (int i = 1; i < platform::PALETTE_ENTRIES && bestDistance > 0; ++i) {
        int distance = SquaredDistance(table[i], colour);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return static_cast<BYTE>(best);
}

HDC MakeDeviceContext(Surface* surface)
{
    auto* context = new DeviceContext();
    context->surface = surface;
    liveContexts.push_back(context);
    return context;
}

void FreeDeviceContext(HDC context)
{
    // Leaves the list before it is deleted, so the handle is dead to every later lookup. The
    // surface, bitmap and font it pointed to are not owned by it and stay alive.
    std::erase(liveContexts, context);
    delete context;
}

BYTE NearestDisplayIndex(COLORREF colour)
{
    const PALETTEENTRY* palette = DisplayPalette();
    return palette != nullptr ? NearestIndex(palette, colour) : 0;
}

DrawingTarget TargetOf(const DeviceContext& context)
{
    if (context.surface != nullptr) {
        Surface& surface = *context.surface;
        // The null table marks a surface: ColourOn and NearestTargetIndex then both turn to the
        // display palette, so reading and writing agree.
        return {surface.pixels.data(), surface.width, surface.height, surface.pitch, nullptr};
    }
    if (context.bitmap != nullptr) {
        Bitmap& bitmap = *context.bitmap;
        // Bitmap rows are stored without padding, so the width is also the pitch.
        return {bitmap.pixels.data(), bitmap.width, bitmap.height, bitmap.width, bitmap.colours};
    }
    return {nullptr, 0, 0, 0, nullptr};
}

BYTE NearestTargetIndex(const DrawingTarget& target, COLORREF colour)
{
    return target.colours != nullptr ? NearestIndex(target.colours, colour)
                                     : NearestDisplayIndex(colour);
}
}  // namespace platform

HANDLE LoadImageA(HINSTANCE instance, const char* name, UINT type, int width, int height,
                  UINT flags)
{
    if (MadeToFail(host::FailurePoint::LoadImageA)) {
        return nullptr;
    }
    if (name == nullptr || type != IMAGE_BITMAP || (flags & ~LOAD_FLAGS_ALLOWED) != 0 ||
        width < 0 || height < 0) {
        return nullptr;
    }
    // The instance matters only for resources; a file is found by its name alone.
    std::unique_ptr<Bitmap> bitmap =
        (flags & LR_LOADFROMFILE) != 0 ? LoadFromFile(name) : LoadFromResource(instance, name);
    // Loading at another size than the bitmap's own is not offered.
    if (bitmap == nullptr || (width != 0 && width != bitmap->width) ||
        (height != 0 && height != bitmap->height)) {
        return nullptr;
    }
    // Ownership passes to the caller, who gives it back through DeleteObject.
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
    if (MadeToFail(host::FailurePoint::CreateCompatibleDC)) {
        return nullptr;
    }
    // The new context has no bitmap, so pixel calls on it return CLR_INVALID until one is
    // selected.
    return platform::MakeDeviceContext(nullptr);
}

HGDIOBJ SelectObject(HDC context, HGDIOBJ handle)
{
    auto* object = static_cast<GdiObject*>(handle);
    if (!IsLiveContext(context) || object == nullptr) {
        return nullptr;
    }
    // Fonts are handled before the surface check because they may be selected into either sort of
    // context. The first selection returns null, as there was no previous font.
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
    // Bitmap is the only kind left once fonts are dealt with, which makes this cast valid.
    context->bitmap = static_cast<Bitmap*>(object);
    return previous;
}

BOOL StretchBlt(HDC dest, int destX, int destY, int destWidth, int destHeight, HDC source,
                int sourceX, int sourceY, int sourceWidth, int sourceHeight, DWORD operation)
{
    if (MadeToFail(host::FailurePoint::StretchBlt)) {
        return FALSE;
    }
    if (!IsLiveContext(dest) || !IsLiveContext(source) || dest->surface == nullptr ||
        source->bitmap == nullptr || operation != SRCCOPY || destWidth <= 0 || destHeight <= 0) {
        return FALSE;
    }
    const Bitmap& bitmap = *source->bitmap;
    // The source area must lie wholly inside the bitmap, unlike the destination, which is clipped.
    if (!AreaInside(sourceX, sourceY, sourceWidth, sourceHeight, bitmap.width, bitmap.height)) {
        return FALSE;
    }
    // Matches each table entry once, before the loops, so that a pixel costs a lookup instead of a
    // search through the palette.
    BYTE displayIndex[platform::PALETTE_ENTRIES];
    for (int i = 0; i < platform::PALETTE_ENTRIES; ++i) {
        displayIndex[i] = platform::NearestDisplayIndex(ColourOf(bitmap.colours[i]));
    }
    platform::Surface& surface = *dest->surface;
    // Only the part of the destination that lies on the surface is drawn.
    int firstRow = std::max(0, -destY);
    // With destY -10, destHeight 100 and a surface 60 high, rows 10 to 69 are drawn. A destination
    // entirely off the surface leaves an empty range, and the call still succeeds.
    int lastRow =
        static_cast<int>(std::min<std::int64_t>(destHeight, std::int64_t{surface.height} - destY));
    int firstColumn = std::max(0, -destX);
    int lastColumn =
        static_cast<int>(std::min<std::int64_t>(destWidth, std::int64_t{surface.width} - destX));
    for (int row = firstRow; row < lastRow; ++row) {
        // Rows are sampled against the full destHeight, not the clipped part, so clipping cuts the
        // picture without changing its scale.
        const BYTE* from =
            bitmap.pixels.data() +
            static_cast<std::size_t>(sourceY + SampleAt(row, sourceHeight, destHeight)) *
                bitmap.width;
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
    // A surface's context is refused here; only memory contexts end through this call.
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
    // The destructor is virtual, so deleting through the base also frees a bitmap's pixels and
    // lowers the live count.
    delete object;
    return TRUE;
}

COLORREF GetPixel(HDC context, int x, int y)
{
    if (MadeToFail(host::FailurePoint::GetPixel) || !IsLiveContext(context)) {
        return CLR_INVALID;
    }
    platform::DrawingTarget target = platform::TargetOf(*context);
    BYTE* pixel = PixelAt(target, x, y);
    if (pixel == nullptr) {
        return CLR_INVALID;
    }
    return ColourOn(target, *pixel);
}

// On a surface the nearest display entry; in a bitmap the nearest entry of its own table.
COLORREF SetPixel(HDC context, int x, int y, COLORREF colour)
{
    if (MadeToFail(host::FailurePoint::SetPixel) || !IsLiveContext(context)) {
        return CLR_INVALID;
    }
    platform::DrawingTarget target = platform::TargetOf(*context);
    BYTE* pixel = PixelAt(target, x, y);
    if (pixel == nullptr) {
        return CLR_INVALID;
    }
    *pixel = platform::NearestTargetIndex(target, colour);
    // Returns the colour really stored, which may differ from the one asked for: in a table of
    // only black and white, RGB(200, 200, 200) is 9075 from white and 120000 from black, so white
    // comes back.
    return ColourOn(target, *pixel);
}
