// Painting windows and their icons. A window the layer draws (a dialog) paints its client area
// into an off-screen raster, its ClientSurface, when WM_PAINT reaches it; a control has no pixels
// of its own, so its DC measures text and draws nowhere. WM_PAINT is sent by UpdateWindow to a
// window that waits for it (a new window, or one minimised, restored, shown or hidden since).
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/ui/window.h"

namespace plat {

constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_ERASEBKGND = 0x0014;      // wParam: the HDC
constexpr UINT WM_ICONERASEBKGND = 0x0027;  // wParam: the HDC
constexpr UINT WM_QUERYDRAGICON = 0x0037;
constexpr UINT WM_GETICON = 0x007F;  // wParam: ICON_SMALL or ICON_BIG
constexpr UINT WM_SETICON = 0x0080;  // wParam: ICON_SMALL or ICON_BIG, lParam: the HICON
constexpr WPARAM ICON_SMALL = 0;
constexpr WPARAM ICON_BIG = 1;

// What the default handling does with them (Window::HandleMessage):
// - WM_SETICON keeps the icon of that size and answers the one it replaces, WM_GETICON answers it
//   (0 when none was set);
// - WM_PAINT runs BeginPaint and EndPaint;
// - WM_ERASEBKGND fills the DC's clip box with the dialog colour (COLOR_BTNFACE), and
//   WM_ICONERASEBKGND with the colour of the desktop behind a minimised window
//   (COLOR_BACKGROUND); both answer 1.

struct PAINTSTRUCT {
  HDC hdc = nullptr;
  BOOL fErase = kFalse;  // TRUE: WM_ERASEBKGND left the background to the painter
  RECT rcPaint{0, 0, 0, 0};  // the client area: the layer repaints a window whole
};

// A DC drawing into the window's client surface, origin at its top left; nullptr (last error
// 1400) for a handle of no live window. The caller gives it back with ReleaseDC.
HDC GetDC(HWND hwnd);
// 1 when dc was released, 0 when it is not an open DC.
int ReleaseDC(HWND hwnd, HDC dc);

// Starts painting: the window no longer waits for WM_PAINT, its background is erased
// (WM_ERASEBKGND) and *paint describes the DC and the client area. nullptr (last error 1400)
// for a handle of no live window. Requires: paint != nullptr.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
// Ends painting begun with BeginPaint and closes its DC.
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
// Sends WM_PAINT when the window waits for it; FALSE for a handle of no live window.
BOOL UpdateWindow(HWND hwnd);

}  // namespace plat
