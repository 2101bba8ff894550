// Pixel storage of the emulated GDI's surfaces.
#include "platform/gdi/raster.h"

#include <algorithm>

namespace plat {

Raster::Raster(int width, int height)
    : m_width(std::max(width, 0)),
      m_height(std::max(height, 0)),
      m_pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), 0) {}

COLORREF Raster::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
    return 0;
  }
  return m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
                  static_cast<std::size_t>(x)];
}

void Raster::SetPixel(int x, int y, COLORREF colour) {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
    return;
  }
  m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
           static_cast<std::size_t>(x)] = colour & 0x00FFFFFF;
}

void Raster::Fill(const RECT& rect, COLORREF colour) {
  const int left = std::max<int>(rect.left, 0);
  const int top = std::max<int>(rect.top, 0);
  const int right = std::min<int>(rect.right, m_width);
  const int bottom = std::min<int>(rect.bottom, m_height);
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      SetPixel(x, y, colour);
    }
  }
}

}  // namespace plat
