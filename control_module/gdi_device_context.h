// The module's narrow drawing surface over a device context of the emulated GDI, so the
// placeholder drawing lands on whatever surface a container hands the control's view.
#pragma once

#include "control_module/device_context.h"
#include "platform/gdi/gdi.h"

namespace control_module {

// Draws through dc, which the caller owns and keeps open while this lives.
class GdiDeviceContext : public DeviceContext {
 public:
  explicit GdiDeviceContext(plat::HDC dc) : m_dc(dc) {}
  bool Rectangle(int left, int top, int right, int bottom) override;
  plat::UINT SetTextAlign(plat::UINT align) override;
  bool TextOut(int x, int y, const std::string& text) override;

 private:
  plat::HDC m_dc;
};

}  // namespace control_module
