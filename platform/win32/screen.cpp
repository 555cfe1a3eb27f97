// The Win32 host's screen: a DIB section that the shared conversion draws the picture into, put on
// the window by BitBlt at its own size (the conversion has already scaled it by whole pixels), with
// dark borders around it.
#include <algorithm>

#include "platform/win32/system_window.h"
#include "platform/win32/win32_host.h"

namespace {
constexpr int BYTES_PER_PIXEL = 4;
constexpr int BITS_PER_PIXEL = 32;
// An exclusive-mode program that gave the display back may leave its last picture on the screen
// after its window went, over a part of ours that the system then never has repainted (seen under
// Wine, about one time in four): for this long every picture is painted whole.
constexpr std::int64_t REPAINT_MILLISECONDS = 1000;
constexpr std::int64_t MILLISECONDS_PER_SECOND = 1000;

struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    std::uint32_t* pixels = nullptr;
    win32_host::Rect place = {};
    // After a new canvas the borders and the whole picture are painted at the next show.
    bool paintWhole = true;
};
Canvas canvas;
// Until this tick of the performance counter every picture is painted whole.
std::int64_t repaintUntil = 0;

void FillBorders(HDC dc)
{
    RECT area;
    GetClientRect(win32_host::Window(), &area);
    HBRUSH dark = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    const win32_host::Rect& place = canvas.place;
    const LONG right = place.x + place.width;
    const LONG bottom = place.y + place.height;
    const RECT borders[] = {
        {area.left, area.top, area.right, place.y},
        {area.left, bottom, area.right, area.bottom},
        {area.left, place.y, place.x, bottom},
        {right, place.y, area.right, bottom},
    };
    for (const RECT& border : borders) {
        if (border.right > border.left && border.bottom > border.top) {
            FillRect(dc, &border, dark);
        }
    }
}

// What changed, as one rectangle: each copy reaches the screen by itself, so copies of each
// changed part would let a screen grab (or a monitor's refresh) meet a frame half shown, a
// sprite whose rows changed in two runs torn between two frames.
win32_host::Rect Union(const std::vector<win32_host::Rect>& rects)
{
    int left = rects.front().x;
    int top = rects.front().y;
    int right = left + rects.front().width;
    int bottom = top + rects.front().height;
    for (const win32_host::Rect& rect : rects) {
        left = std::min(left, rect.x);
        top = std::min(top, rect.y);
        right = std::max(right, rect.x + rect.width);
        bottom = std::max(bottom, rect.y + rect.height);
    }
    return {left, top, right - left, bottom - top};
}

void Copy(HDC dc, const win32_host::Rect& rect)
{
    BitBlt(dc, canvas.place.x + rect.x, canvas.place.y + rect.y, rect.width, rect.height, canvas.dc,
           rect.x, rect.y, SRCCOPY);
}
}  // namespace

namespace win32_host {
void DrawingAreaSize(int& width, int& height)
{
    RECT area = {};
    HWND window = Window();
    if (window == nullptr || IsIconic(window) || !GetClientRect(window, &area)) {
        width = 0;
        height = 0;
        return;
    }
    width = area.right - area.left;
    height = area.bottom - area.top;
}

std::uint32_t* MakeCanvas(const Rect& place, int& pitch)
{
    FreeCanvas();
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = place.width;
    // Negative: rows from the top down, as the conversion writes them.
    format.bmiHeader.biHeight = -place.height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = BITS_PER_PIXEL;
    format.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    canvas.dc = CreateCompatibleDC(nullptr);
    canvas.bitmap = CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (canvas.dc == nullptr || canvas.bitmap == nullptr) {
        FreeCanvas();
        return nullptr;
    }
    canvas.previous = SelectObject(canvas.dc, canvas.bitmap);
    canvas.pixels = static_cast<std::uint32_t*>(bits);
    canvas.place = place;
    canvas.paintWhole = true;
    pitch = place.width * BYTES_PER_PIXEL;
    return canvas.pixels;
}

void ShowCanvas(const std::vector<Rect>& changed)
{
    HWND window = Window();
    if (canvas.pixels == nullptr || window == nullptr) {
        return;
    }
    // The conversion wrote the pixels behind GDI's back.
    GdiFlush();
    HDC dc = GetDC(window);
    if (canvas.paintWhole || Ticks() < repaintUntil) {
        PaintWhole(dc);
    } else if (!changed.empty()) {
        Copy(dc, Union(changed));
    }
    ReleaseDC(window, dc);
    // Wine puts a window's drawing on the X screen when the thread next looks for messages, which
    // the game does only after the frame's wait: a look that waits for nothing puts it there now
    // (10 ms sooner from a key to the screen). On Windows it is a look and no more.
    MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void PaintWhole(HDC dc)
{
    if (canvas.pixels == nullptr) {
        RECT area;
        GetClientRect(Window(), &area);
        FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        return;
    }
    FillBorders(dc);
    Copy(dc, {0, 0, canvas.place.width, canvas.place.height});
    canvas.paintWhole = false;
}

void RepaintAWhile()
{
    repaintUntil = Ticks() + TicksPerSecond() * REPAINT_MILLISECONDS / MILLISECONDS_PER_SECOND;
    InvalidateRect(Window(), nullptr, FALSE);
}

void FreeCanvas()
{
    if (canvas.dc != nullptr && canvas.previous != nullptr) {
        SelectObject(canvas.dc, canvas.previous);
    }
    if (canvas.bitmap != nullptr) {
        DeleteObject(canvas.bitmap);
    }
    if (canvas.dc != nullptr) {
        DeleteDC(canvas.dc);
    }
    canvas = Canvas{};
}
}  // namespace win32_host
