/*
 * Forwards each narrow drawing call straight to the emulated GDI on the held device context and
 * turns its BOOL results into bool.
 */
#include "control_module/gdi_device_context.h"

#include <climits>

namespace control_module {

bool GdiDeviceContext::Rectangle(int left, int top, int right, int bottom) {
  return plat::Rectangle(m_dc, left, top, right, bottom) != plat::kFalse;
}

plat::UINT GdiDeviceContext::SetTextAlign(plat::UINT align) {
  return plat::SetTextAlign(m_dc, align);
}

bool GdiDeviceContext::TextOut(int x, int y, const std::string& text) {
  // TextOutA takes an int length, so text longer than INT_MAX is refused rather than cut short by
  // the cast.
  if (text.size() > static_cast<std::size_t>(INT_MAX)) {
    return false;
  }
  return plat::TextOutA(m_dc, x, y, text.data(), static_cast<int>(text.size())) != plat::kFalse;
}

}  // namespace control_module
