// GDI: bitmaps with their own colour tables, device contexts, the stretch copy, pixels, fonts.
#pragma once

#include "platform/user.h"
#include "platform/win32.h"

struct Bitmap;
struct Font;
struct DeviceContext;
// Any GDI object's handle converts to it, as HBITMAP and HFONT do on Windows.
using HGDIOBJ = void*;
using HBITMAP = Bitmap*;
using HFONT = Font*;
using HDC = DeviceContext*;

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT LR_LOADFROMFILE = 0x0010;
constexpr UINT LR_CREATEDIBSECTION = 0x2000;
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr LONG FW_NORMAL = 400;
constexpr BYTE SHIFTJIS_CHARSET = 128;
constexpr int LF_FACESIZE = 32;

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    void* bmBits;
};

struct LOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
};

// Image loading: a DIB section from a linked resource of the module, or with LR_LOADFROMFILE
// from a bitmap file. Only uncompressed 1-, 4- and 8-bit bitmaps whose every size checks out
// are read; anything else gives null, never a half-read image.
HANDLE LoadImageA(HINSTANCE instance, const char* name, UINT type, int width, int height,
                  UINT flags);
// DDLoadBitmap, DDCopyBitmap: a BITMAP's width and height. Returns the bytes written, 0 on error.
int GetObjectA(HGDIOBJ object, int size, void* buffer);
// DDCopyBitmap: a memory device context (for null).
HDC CreateCompatibleDC(HDC context);
// DDCopyBitmap, DrawGdiText: selects a bitmap (memory contexts only) or a font; returns what was
// selected before, null when nothing was.
HGDIOBJ SelectObject(HDC context, HGDIOBJ object);
// DDCopyBitmap: SRCCOPY from a bitmap's memory context to a surface's, stretching or shrinking
// the source area (which must lie inside the bitmap) over the destination, each pixel sampled
// at its centre; every colour becomes the nearest entry of the display palette.
BOOL StretchBlt(HDC dest, int destX, int destY, int destWidth, int destHeight, HDC source,
                int sourceX, int sourceY, int sourceWidth, int sourceHeight, DWORD operation);
BOOL DeleteDC(HDC context);
// An object still selected into a context is not deleted (FALSE).
BOOL DeleteObject(HGDIOBJ object);
// DDMatchColor: the colour at a point; writing stores the nearest display-palette entry. Nearest
// is the smallest squared distance in red, green and blue, the lowest index on a tie.
COLORREF GetPixel(HDC context, int x, int y);
COLORREF SetPixel(HDC context, int x, int y, COLORREF colour);

// DrawGdiText: a font described by a LOGFONTA. The face name is Shift-JIS; the face is found by
// the platform's font backend (platform/fonts/backend.h) and opened once per face and size for
// the run, so making and deleting a font every frame is cheap. A positive lfHeight is the cell's
// height (ascent plus descent). Null only for a null description or a made failure; a font whose
// face could not be opened draws with the default face.
HFONT CreateFontIndirectA(const LOGFONTA* description);
// DrawGdiText: TRANSPARENT or OPAQUE; returns the previous mode (0 for any other mode). OPAQUE is
// kept but drawn as TRANSPARENT: the game only ever paints strokes.
int SetBkMode(HDC context, int mode);
// DrawGdiText: returns the previous text colour.
COLORREF SetTextColor(HDC context, COLORREF colour);
// Shift-JIS text with the top of its cell at (x, y); only the strokes are painted, clipped to the
// target, without anti-aliasing: on a surface in the nearest display colour, in a memory
// context's bitmap in the nearest colour of its own table. Undecodable bytes are skipped. With no
// font selected a default face draws, 16 pixels high.
BOOL TextOutA(HDC context, int x, int y, const char* text, int length);
