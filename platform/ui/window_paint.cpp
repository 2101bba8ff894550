// Device contexts of windows, the paint cycle and the default handling of the icon and painting
// messages.
#include "platform/ui/window_paint.h"

#include <memory>
#include <utility>

#include "platform/base/win_error.h"
#include "platform/kernel/last_error.h"
#include "platform/ui/window_paint_internal.h"

namespace plat {
namespace {

// Shared lookup for GetDC, BeginPaint and UpdateWindow. A null result has already set the last
// error, so callers only return their own failure value.
Window* LiveWindow(HWND hwnd) {
  Window* window = WindowFromHandle(hwnd);
  if (window == nullptr) {
    SetLastError(kErrorInvalidWindowHandle);
  }
  return window;
}

HDC ClientDC(Window& window) {
  std::shared_ptr<Raster> surface = window.ClientSurface();
  if (surface == nullptr) {
    // Controls are not drawn: their DC measures text and draws onto nothing.
    surface = std::make_shared<Raster>(0, 0);
  }
  // Each call makes a new DC, so every GetDC or BeginPaint must be matched by a ReleaseDC or
  // EndPaint that deletes it.
  return CreateSurfaceDC(std::move(surface));
}

// Serves both erase messages: wParam carries the HDC and colour_index is a GetSysColor index. The
// answer 1 tells BeginPaint the background was erased.
LRESULT FillBackground(WPARAM dc_param, int colour_index) {
  HDC dc = reinterpret_cast<HDC>(dc_param);
  RECT area;
  // With no usable clip region the message answers 0, so BeginPaint sets fErase to TRUE and leaves
  // erasing to the painter.
  if (GetClipBox(dc, &area) == ERROR_REGION) {
    return 0;
  }
  // The brush lives only for this fill and is deleted straight after, so nothing is kept between
  // paints.
  HBRUSH brush = CreateSolidBrush(GetSysColor(colour_index));
  FillRect(dc, &area, brush);
  DeleteObject(brush);
  return 1;
}

}  // namespace

namespace ui_internal {

LRESULT DefaultPaintMessage(Window& window, UINT message, WPARAM wparam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // The default paint draws nothing itself. BeginPaint clears the pending flag and triggers
      // the erase, and EndPaint deletes the DC. Without this pair, an unhandled WM_PAINT would
      // leave the window waiting.
      BeginPaint(window.hwnd(), &paint);
      EndPaint(window.hwnd(), &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return FillBackground(wparam, COLOR_BTNFACE);
    case WM_ICONERASEBKGND:
      return FillBackground(wparam, COLOR_BACKGROUND);
    default:
      return 0;
  }
}

}  // namespace ui_internal

HDC GetDC(HWND hwnd) {
  Window* window = LiveWindow(hwnd);
  return window != nullptr ? ClientDC(*window) : nullptr;
}

// hwnd plays no part. A second release of the same DC fails in DeleteDC and answers 0.
int ReleaseDC(HWND /*hwnd*/, HDC dc) { return DeleteDC(dc) ? 1 : 0; }

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  Window* window = LiveWindow(hwnd);
  if (window == nullptr) {
    return nullptr;
  }
  // The flag is cleared before the erase is sent, so an UpdateWindow reached from inside a handler
  // does not send WM_PAINT again.
  window->set_update_pending(false);
  paint->hdc = ClientDC(*window);
  // rcPaint is zeroed first so that it stays empty if GetClipBox fails.
  paint->rcPaint = RECT{0, 0, 0, 0};
  GetClipBox(paint->hdc, &paint->rcPaint);
  // The erase goes through HandleMessage, so a subclass can take WM_ERASEBKGND over. A nonzero
  // answer means it erased, which gives fErase FALSE.
  const LRESULT erased =
      window->HandleMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0);
  paint->fErase = erased != 0 ? kFalse : kTrue;
  return paint->hdc;
}

BOOL EndPaint(HWND /*hwnd*/, const PAINTSTRUCT* paint) {
  if (paint != nullptr) {
    DeleteDC(paint->hdc);
  }
  return kTrue;
}

BOOL UpdateWindow(HWND hwnd) {
  Window* window = LiveWindow(hwnd);
  if (window == nullptr) {
    return kFalse;
  }
  // Only a waiting window is painted, so two calls in a row paint once.
  if (window->update_pending()) {
    window->HandleMessage(WM_PAINT, 0, 0);
  }
  return kTrue;
}

}  // namespace plat
