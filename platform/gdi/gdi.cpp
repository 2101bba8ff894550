// The emulated GDI's objects and calls over the process handle table.
#include "platform/gdi/gdi.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/kernel/handle_table.h"
#include "platform/kernel/last_error.h"

namespace plat {
namespace {

class BitmapObject : public KernelObject {
 public:
  explicit BitmapObject(std::shared_ptr<Raster> raster) : m_raster(std::move(raster)) {}
  const char* KindName() const override { return "bitmap"; }
  const std::shared_ptr<Raster>& raster() const { return m_raster; }

 private:
  std::shared_ptr<Raster> m_raster;
};

class IconObject : public KernelObject {
 public:
  IconObject(std::shared_ptr<const Raster> image, COLORREF transparent)
      : m_image(std::move(image)), m_transparent(transparent) {}
  const char* KindName() const override { return "icon"; }
  const Raster& image() const { return *m_image; }
  COLORREF transparent() const { return m_transparent; }

 private:
  std::shared_ptr<const Raster> m_image;
  COLORREF m_transparent;
};

class BrushObject : public KernelObject {
 public:
  explicit BrushObject(COLORREF colour) : m_colour(colour) {}
  const char* KindName() const override { return "brush"; }
  COLORREF colour() const { return m_colour; }

 private:
  COLORREF m_colour;
};

// A DC's state. The DC keeps its selected objects alive, so deleting their handles while they are
// selected cannot leave it drawing into freed memory.
class DeviceContextObject : public KernelObject {
 public:
  const char* KindName() const override { return "device context"; }

  std::mutex mutex;
  bool memory = false;
  bool printing = false;
  std::shared_ptr<Raster> surface;  // a surface DC's target; unused for memory DCs
  std::shared_ptr<BitmapObject> bitmap;
  HGDIOBJ bitmap_handle = nullptr;
  std::shared_ptr<BrushObject> brush;
  HGDIOBJ brush_handle = nullptr;
  POINT origin{0, 0};
  COLORREF text_colour = RGB(0, 0, 0);
  int bk_mode = OPAQUE;
  UINT text_align = TA_LEFT;

  // Requires: mutex held.
  Raster* Target() const {
    if (memory) {
      return bitmap != nullptr ? bitmap->raster().get() : nullptr;
    }
    return surface.get();
  }
};

template <typename T>
std::shared_ptr<T> Lookup(const void* handle) {
  auto found = ProcessHandles().Get<T>(const_cast<void*>(handle));
  if (!found.ok()) {
    SetLastError(kErrorInvalidHandle);
    return nullptr;
  }
  return *found;
}

HDC ToHdc(HANDLE h) { return reinterpret_cast<HDC>(h); }

RECT ToDevice(const DeviceContextObject& dc, const RECT& r) {
  return RECT{r.left - dc.origin.x, r.top - dc.origin.y, r.right - dc.origin.x,
              r.bottom - dc.origin.y};
}

}  // namespace

HDC CreateSurfaceDC(std::shared_ptr<Raster> surface, bool printing) {
  auto dc = std::make_shared<DeviceContextObject>();
  dc->surface = std::move(surface);
  dc->printing = printing;
  return ToHdc(ProcessHandles().Insert(dc));
}

std::shared_ptr<Raster> SurfaceOf(HDC hdc) {
  auto dc = Lookup<DeviceContextObject>(hdc);
  if (dc == nullptr) {
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(dc->mutex);
  if (dc->memory) {
    return dc->bitmap != nullptr ? dc->bitmap->raster() : nullptr;
  }
  return dc->surface;
}

BOOL IsPrinting(HDC hdc) {
  auto dc = Lookup<DeviceContextObject>(hdc);
  return dc != nullptr && dc->printing ? kTrue : kFalse;
}

HDC CreateCompatibleDC(HDC hdc) {
  if (hdc != nullptr && Lookup<DeviceContextObject>(hdc) == nullptr) {
    return nullptr;
  }
  auto dc = std::make_shared<DeviceContextObject>();
  dc->memory = true;
  return ToHdc(ProcessHandles().Insert(dc));
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  if (Lookup<DeviceContextObject>(hdc) == nullptr) {
    return nullptr;
  }
  if (width <= 0 || height <= 0) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  auto bitmap = std::make_shared<BitmapObject>(std::make_shared<Raster>(width, height));
  return reinterpret_cast<HBITMAP>(ProcessHandles().Insert(bitmap));
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  return reinterpret_cast<HBRUSH>(
      ProcessHandles().Insert(std::make_shared<BrushObject>(colour & 0x00FFFFFF)));
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  auto dc = Lookup<DeviceContextObject>(hdc);
  if (dc == nullptr) {
    return nullptr;
  }
  auto found = ProcessHandles().Get<KernelObject>(object);
  if (!found.ok()) {
    SetLastError(kErrorInvalidHandle);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(dc->mutex);
  if (auto bitmap = std::dynamic_pointer_cast<BitmapObject>(*found)) {
    if (!dc->memory) {
      SetLastError(kErrorInvalidParameter);
      return nullptr;
    }
    HGDIOBJ previous = dc->bitmap_handle;
    dc->bitmap = bitmap;
    dc->bitmap_handle = object;
    return previous;
  }
  if (auto brush = std::dynamic_pointer_cast<BrushObject>(*found)) {
    HGDIOBJ previous = dc->brush_handle;
    dc->brush = brush;
    dc->brush_handle = object;
    return previous;
  }
  SetLastError(kErrorInvalidHandle);
  return nullptr;
}

BOOL DeleteDC(HDC hdc) {
  if (Lookup<DeviceContextObject>(hdc) == nullptr) {
    return kFalse;
  }
  return ProcessHandles().Close(hdc).ok() ? kTrue : kFalse;
}

BOOL DeleteObject(HGDIOBJ object) {
  auto found = ProcessHandles().Get<KernelObject>(object);
  if (!found.ok() || (std::dynamic_pointer_cast<BitmapObject>(*found) == nullptr &&
                      std::dynamic_pointer_cast<BrushObject>(*found) == nullptr)) {
    SetLastError(kErrorInvalidHandle);
    return kFalse;
  }
  return ProcessHandles().Close(object).ok() ? kTrue : kFalse;
}

BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* previous) {
  auto dc = Lookup<DeviceContextObject>(hdc);
  if (dc == nullptr) {
    return kFalse;
  }
  std::lock_guard<std::mutex> lock(dc->mutex);
  if (previous != nullptr) {
    *previous = dc->origin;
  }
  dc->origin = POINT{x, y};
  return kTrue;
}

int GetClipBox(HDC hdc, RECT* rect) {
  auto dc = Lookup<DeviceContextObject>(hdc);
  if (dc == nullptr || rect == nullptr) {
    return ERROR_REGION;
  }
  std::lock_guard<std::mutex> lock(dc->mutex);
  const Raster* target = dc->Target();
  const int width = target != nullptr ? target->width() : 0;
  const int height = target != nullptr ? target->height() : 0;
  *rect = RECT{dc->origin.x, dc->origin.y, dc->origin.x + width, dc->origin.y + height};
  return width > 0 && height > 0 ? SIMPLEREGION : NULLREGION;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH hbrush) {
  auto dc = Lookup<DeviceContextObject>(hdc);
  auto brush = Lookup<BrushObject>(hbrush);
  if (dc == nullptr || brush == nullptr || rect == nullptr) {
    return 0;
  }
  std::lock_guard<std::mutex> lock(dc->mutex);
  if (Raster* target = dc->Target()) {
    target->Fill(ToDevice(*dc, *rect), brush->colour());
  }
  return 1;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  auto dc = Lookup<DeviceContextObject>(hdc);
  if (dc == nullptr) {
    return kFalse;
  }
  std::lock_guard<std::mutex> lock(dc->mutex);
  Raster* target = dc->Target();
  if (target == nullptr || right <= left || bottom <= top) {
    return kTrue;
  }
  const RECT r = ToDevice(*dc, RECT{left, top, right, bottom});
  if (dc->brush != nullptr) {
    target->Fill(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, dc->brush->colour());
  }
  const COLORREF pen = RGB(0, 0, 0);
  target->Fill(RECT{r.left, r.top, r.right, r.top + 1}, pen);
  target->Fill(RECT{r.left, r.bottom - 1, r.right, r.bottom}, pen);
  target->Fill(RECT{r.left, r.top, r.left + 1, r.bottom}, pen);
  target->Fill(RECT{r.right - 1, r.top, r.right, r.bottom}, pen);
  return kTrue;
}

BOOL BitBlt(HDC hdst, int x, int y, int width, int height, HDC hsrc, int src_x, int src_y,
            DWORD rop) {
  auto dst = Lookup<DeviceContextObject>(hdst);
  auto src = Lookup<DeviceContextObject>(hsrc);
  if (dst == nullptr || src == nullptr) {
    return kFalse;
  }
  if (rop != SRCCOPY) {
    SetLastError(kErrorNotSupported);
    return kFalse;
  }
  // Take a copy of the source first: src and dst may be the same DC, and locking two DCs in
  // caller order could deadlock against a copy the other way.
  std::shared_ptr<Raster> from;
  POINT from_origin;
  {
    std::lock_guard<std::mutex> lock(src->mutex);
    if (src->Target() == nullptr) {
      return kTrue;
    }
    from = std::make_shared<Raster>(*src->Target());
    from_origin = src->origin;
  }
  std::lock_guard<std::mutex> lock(dst->mutex);
  Raster* to = dst->Target();
  if (to == nullptr) {
    return kTrue;
  }
  const int sx0 = src_x - from_origin.x;
  const int sy0 = src_y - from_origin.y;
  const int dx0 = x - dst->origin.x;
  const int dy0 = y - dst->origin.y;
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col) {
      const int sx = sx0 + col;
      const int sy = sy0 + row;
      if (sx < 0 || sy < 0 || sx >= from->width() || sy >= from->height()) {
        continue;
      }
      to->SetPixel(dx0 + col, dy0 + row, from->Pixel(sx, sy));
    }
  }
  // Text goes with the pixels it stands on: a record whose rectangle starts inside the block.
  for (const TextRecord& text : from->texts()) {
    const int left = text.rect.left - sx0;
    const int top = text.rect.top - sy0;
    if (left < 0 || top < 0 || left >= width || top >= height) {
      continue;
    }
    TextRecord moved = text;
    moved.rect = RECT{dx0 + left, dy0 + top, dx0 + left + (text.rect.right - text.rect.left),
                      dy0 + top + (text.rect.bottom - text.rect.top)};
    to->AddText(std::move(moved));
  }
  return kTrue;
}

COLORREF SetTextColor(HDC hdc, COLORREF colour) {
  auto dc = Lookup<DeviceContextObject>(hdc);
  if (dc == nullptr) {
    return CLR_INVALID;
  }
  std::lock_guard<std::mutex> lock(dc->mutex);
  return std::exchange(dc->text_colour, colour & 0x00FFFFFF);
}

int SetBkMode(HDC hdc, int mode) {
  auto dc = Lookup<DeviceContextObject>(hdc);
  if (dc == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) {
    return 0;
  }
  std::lock_guard<std::mutex> lock(dc->mutex);
  return std::exchange(dc->bk_mode, mode);
}

int DrawTextA(HDC hdc, const char* text, int count, RECT* rect, UINT format) {
  auto dc = Lookup<DeviceContextObject>(hdc);
  if (dc == nullptr || text == nullptr || rect == nullptr) {
    return 0;
  }
  const std::size_t length = count < 0 ? std::strlen(text) : static_cast<std::size_t>(count);
  std::lock_guard<std::mutex> lock(dc->mutex);
  if (Raster* target = dc->Target()) {
    target->AddText(TextRecord{std::string(text, length), ToDevice(*dc, *rect), dc->text_colour,
                               format});
  }
  // The height of the classic 8-point system font's line, so callers that lay out by the result
  // get a plausible value.
  constexpr int kLineHeight = 16;
  return kLineHeight;
}

UINT SetTextAlign(HDC hdc, UINT align) {
  auto dc = Lookup<DeviceContextObject>(hdc);
  if (dc == nullptr) {
    return GDI_ERROR;
  }
  std::lock_guard<std::mutex> lock(dc->mutex);
  return std::exchange(dc->text_align, align);
}

BOOL TextOutA(HDC hdc, int x, int y, const char* text, int count) {
  auto dc = Lookup<DeviceContextObject>(hdc);
  if (dc == nullptr || text == nullptr || count < 0) {
    return kFalse;
  }
  std::lock_guard<std::mutex> lock(dc->mutex);
  if (Raster* target = dc->Target()) {
    target->AddText(TextRecord{std::string(text, static_cast<std::size_t>(count)),
                               ToDevice(*dc, RECT{x, y, x, y}), dc->text_colour,
                               dc->text_align});
  }
  return kTrue;
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF colour) {
  auto dc = Lookup<DeviceContextObject>(hdc);
  if (dc == nullptr) {
    return kFalse;
  }
  std::lock_guard<std::mutex> lock(dc->mutex);
  if (Raster* target = dc->Target()) {
    target->SetPixel(x - dc->origin.x, y - dc->origin.y, colour);
  }
  return kTrue;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH hbrush) {
  if (rect == nullptr) {
    return 0;
  }
  const RECT& r = *rect;
  const RECT sides[] = {{r.left, r.top, r.right, r.top + 1},
                        {r.left, r.bottom - 1, r.right, r.bottom},
                        {r.left, r.top, r.left + 1, r.bottom},
                        {r.right - 1, r.top, r.right, r.bottom}};
  for (const RECT& side : sides) {
    if (FillRect(hdc, &side, hbrush) == 0) {
      return 0;
    }
  }
  return 1;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
  auto dc = Lookup<DeviceContextObject>(hdc);
  if (dc == nullptr || rect == nullptr) {
    return kFalse;
  }
  std::lock_guard<std::mutex> lock(dc->mutex);
  Raster* target = dc->Target();
  if (target == nullptr) {
    return kTrue;
  }
  const RECT r = ToDevice(*dc, *rect);
  auto invert = [target](int x, int y) {
    target->SetPixel(x, y, target->Pixel(x, y) ^ 0x00FFFFFF);
  };
  // Every other pixel of the outline, counted round from the top left corner.
  for (int x = r.left; x < r.right; x += 2) {
    invert(x, r.top);
    if (r.bottom - 1 > r.top) {
      invert(x, r.bottom - 1);
    }
  }
  for (int y = r.top + 2; y < r.bottom - 1; y += 2) {
    invert(r.left, y);
    if (r.right - 1 > r.left) {
      invert(r.right - 1, y);
    }
  }
  return kTrue;
}

HICON CreateIconFromRaster(std::shared_ptr<const Raster> image, COLORREF transparent) {
  if (image == nullptr || image->width() <= 0 || image->height() <= 0) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  return reinterpret_cast<HICON>(
      ProcessHandles().Insert(std::make_shared<IconObject>(std::move(image), transparent)));
}

BOOL DestroyIcon(HICON icon) {
  if (Lookup<IconObject>(icon) == nullptr) {
    return kFalse;
  }
  return ProcessHandles().Close(icon).ok() ? kTrue : kFalse;
}

BOOL GetIconSize(HICON hicon, SIZE* size) {
  auto icon = Lookup<IconObject>(hicon);
  if (icon == nullptr || size == nullptr) {
    return kFalse;
  }
  *size = SIZE{icon->image().width(), icon->image().height()};
  return kTrue;
}

BOOL DrawState(HDC hdc, HICON hicon, int x, int y, UINT flags) {
  auto dc = Lookup<DeviceContextObject>(hdc);
  auto icon = Lookup<IconObject>(hicon);
  if (dc == nullptr || icon == nullptr) {
    return kFalse;
  }
  const bool disabled = (flags & DSS_DISABLED) != 0;
  const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  std::lock_guard<std::mutex> lock(dc->mutex);
  Raster* target = dc->Target();
  if (target == nullptr) {
    return kTrue;
  }
  const Raster& image = icon->image();
  const int left = x - dc->origin.x;
  const int top = y - dc->origin.y;
  // The disabled look is embossed: the picture's shape in the highlight colour one pixel down and
  // right, then in the shadow colour in place.
  for (int pass = disabled ? 0 : 1; pass < 2; ++pass) {
    const int shift = disabled && pass == 0 ? 1 : 0;
    for (int row = 0; row < image.height(); ++row) {
      for (int col = 0; col < image.width(); ++col) {
        const COLORREF pixel = image.Pixel(col, row);
        if (pixel == icon->transparent()) {
          continue;
        }
        const COLORREF colour = !disabled ? pixel : pass == 0 ? highlight : shadow;
        target->SetPixel(left + col + shift, top + row + shift, colour);
      }
    }
  }
  return kTrue;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawState(dc, icon, x, y, DSS_NORMAL); }

BOOL GetTextExtentPoint32A(HDC hdc, const char* text, int count, SIZE* size) {
  if (Lookup<DeviceContextObject>(hdc) == nullptr) {
    return kFalse;
  }
  if (count < 0 || size == nullptr || (text == nullptr && count > 0)) {
    SetLastError(kErrorInvalidParameter);
    return kFalse;
  }
  // In the fixed-pitch dialog font a double-byte character is as wide as its two bytes, so the
  // width follows the byte count whatever the characters are.
  *size = SIZE{static_cast<LONG>(count) * kDialogFontCharWidth, kDialogFontHeight};
  return kTrue;
}

}  // namespace plat
