// Device contexts, bitmaps and brushes of the emulated GDI, drawing into RGB rasters. Their handles
// are typed entries of the process handle table, so a closed or wrong-kind handle makes the call
// fail (ERROR_INVALID_HANDLE) instead of touching freed memory.
#pragma once

#include <memory>
#include <string>

#include "platform/base/win_types.h"
#include "platform/gdi/raster.h"

namespace plat {

// Distinct pointer types, as Windows declares them, so an HBRUSH cannot be passed for an HDC.
struct HDC__;
struct HBITMAP__;
struct HBRUSH__;
struct HICON__;
using HDC = HDC__*;
using HICON = HICON__*;
using HBITMAP = HBITMAP__*;
using HBRUSH = HBRUSH__*;
using HGDIOBJ = void*;

struct POINT {
  LONG x;
  LONG y;
};

struct SIZE {
  LONG cx;
  LONG cy;
};

constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int ERROR_REGION = 0;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DSS_NORMAL = 0x0000;
constexpr UINT DSS_DISABLED = 0x0020;
// What SetBkMode and SetTextColor return on a bad handle.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// A device context drawing straight onto surface (a window's paint DC or a printer's), its window
// origin at (0, 0) and its clip box the whole surface. printing: the DC is a printer's.
// Requires: surface != nullptr.
HDC CreateSurfaceDC(std::shared_ptr<Raster> surface, bool printing = false);
// The surface an HDC draws into (its selected bitmap for a memory DC); nullptr for a bad handle
// or a memory DC with no bitmap selected.
std::shared_ptr<Raster> SurfaceOf(HDC dc);
// TRUE when dc is a printer's DC.
BOOL IsPrinting(HDC dc);

// A memory DC with no bitmap selected; nullptr (last error 6) when dc is not open.
// dc may be nullptr (compatible with the screen).
HDC CreateCompatibleDC(HDC dc);
// A width x height bitmap, black; nullptr when dc is not open or a size is not positive.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBRUSH CreateSolidBrush(COLORREF colour);
// Selects a bitmap (memory DCs only) or a brush; returns the one it replaces (nullptr when there
// was none before, and on failure, which leaves the DC as it was).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Close the handle; FALSE with last error 6 when it is not open or of another kind. An object
// still selected into a DC lives on until the DC lets it go.
BOOL DeleteDC(HDC dc);
BOOL DeleteObject(HGDIOBJ object);

// Window origin: the logical point that maps to the surface's (0, 0).
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous);
// The clip box in logical coordinates; ERROR_REGION for a bad handle.
int GetClipBox(HDC dc, RECT* rect);

// Fills rect (logical, right and bottom excluded) with brush.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// Outline in black, inside filled with the selected brush (no brush: outline only).
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
// Copies a width x height block from src at (src_x, src_y) to dst at (x, y); only SRCCOPY.
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int src_x, int src_y,
            DWORD rop);

COLORREF SetTextColor(HDC dc, COLORREF colour);
int SetBkMode(HDC dc, int mode);
// Records text, the rectangle (device coordinates) and the text colour on the surface; glyphs are
// not rendered. Returns a nominal text height, 0 on failure. count -1: text is NUL-terminated.
int DrawTextA(HDC dc, const char* text, int count, RECT* rect, UINT format);

constexpr UINT TA_LEFT = 0;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_BASELINE = 24;
constexpr UINT GDI_ERROR = 0xFFFFFFFF;
// The alignment TextOutA places text by; returns the previous one, GDI_ERROR for a bad handle.
UINT SetTextAlign(HDC dc, UINT align);
// Records text at the point (x, y) (a rectangle of no size, device coordinates) with the DC's
// text alignment as its format; glyphs are not rendered. FALSE for a bad handle or count < 0.
BOOL TextOutA(HDC dc, int x, int y, const char* text, int count);

BOOL SetPixelV(HDC dc, int x, int y, COLORREF colour);
// A one-pixel frame of rect (logical) in the brush's colour.
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
// The focus rectangle: every other pixel of rect's outline inverted, so drawing it twice takes it
// away again.
BOOL DrawFocusRect(HDC dc, const RECT* rect);

// Icons: a picture whose pixels of the transparent colour are not drawn. nullptr (last error 87)
// for a missing or empty picture.
HICON CreateIconFromRaster(std::shared_ptr<const Raster> image, COLORREF transparent);
BOOL DestroyIcon(HICON icon);
BOOL GetIconSize(HICON icon, SIZE* size);
// Draws the icon in its own size with its top left at (x, y); DSS_DISABLED gives the embossed
// disabled look in the button highlight and shadow colours.
BOOL DrawState(HDC dc, HICON icon, int x, int y, UINT flags);
// DrawState without flags.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

// An icon handle with one owner, destroyed when it goes.
struct IconDestroyer {
  void operator()(HICON icon) const { DestroyIcon(icon); }
};
using UniqueIcon = std::unique_ptr<HICON__, IconDestroyer>;

// The machine's one font, the dialog font (宋体, 9 point at 96 dots per inch). Every DC measures
// and places text in it. It is fixed-pitch: a double-byte GBK character is exactly twice as wide
// as a single-byte one. Its width and height are also the base units of every dialog.
constexpr int kDialogFontCharWidth = 6;  // pixels of a single-byte character
constexpr int kDialogFontHeight = 12;    // pixels of a line

// The size in pixels of count bytes of GBK text in the DC's font. FALSE for a bad handle (last error 6) or a bad
// argument: count < 0, no size, no text for count > 0 (last error 87).
BOOL GetTextExtentPoint32A(HDC dc, const char* text, int count, SIZE* size);

// The colour of a display element: the machine's [colors] setting of that element ("R G B", under
// the name Windows gives it in Control Panel\Colors, e.g. ButtonFace), else the classic scheme's.
// The colours owner-drawn buttons paint with (face, shadow, highlight, dark shadow, light, text)
// differ from each other in the classic scheme. 0 for an unknown index.
DWORD GetSysColor(int index);

}  // namespace plat
