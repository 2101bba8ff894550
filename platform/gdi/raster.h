// An RGB raster: what a display surface or a bitmap of the emulated GDI draws into, plus a record
// of the text drawn on it (glyphs are not rendered, so tests and people see the text and its place).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace plat {

// 0x00BBGGRR, as Windows stores colours.
using COLORREF = DWORD;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
         (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

// One DrawText call as it landed on a raster, in raster (device) coordinates.
struct TextRecord {
  std::string text;  // as the caller passed it (GBK for narrow callers)
  RECT rect;
  COLORREF colour;
  UINT format;
};

class Raster {
 public:
  // A width x height raster, every pixel black. Negative sizes count as 0.
  Raster(int width, int height);

  int width() const { return m_width; }
  int height() const { return m_height; }

  // The pixel at (x, y); black outside the raster.
  COLORREF Pixel(int x, int y) const;
  // Sets a pixel; outside the raster nothing happens.
  void SetPixel(int x, int y, COLORREF colour);
  // Fills the part of rect that lies inside the raster.
  void Fill(const RECT& rect, COLORREF colour);

  const std::vector<TextRecord>& texts() const { return m_texts; }
  void AddText(TextRecord record) { m_texts.push_back(std::move(record)); }

 private:
  int m_width;
  int m_height;
  std::vector<COLORREF> m_pixels;  // row-major
  std::vector<TextRecord> m_texts;
};

}  // namespace plat
