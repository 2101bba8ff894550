// The narrow drawing surface the placeholder drawing needs, and a device context that records
// what was drawn. A later UI layer gives a device context with pixels behind the same interface.
#pragma once

#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/com/hresult.h"

namespace control_module {

struct RECT {
  plat::LONG left;
  plat::LONG top;
  plat::LONG right;
  plat::LONG bottom;
};

constexpr plat::UINT TA_LEFT = 0;
constexpr plat::UINT TA_CENTER = 6;
constexpr plat::UINT TA_BASELINE = 24;

class DeviceContext {
 public:
  DeviceContext() = default;
  DeviceContext(const DeviceContext&) = delete;
  DeviceContext& operator=(const DeviceContext&) = delete;
  virtual ~DeviceContext() = default;

  virtual bool Rectangle(int left, int top, int right, int bottom) = 0;
  // Returns the previous alignment.
  virtual plat::UINT SetTextAlign(plat::UINT align) = 0;
  // text is GBK.
  virtual bool TextOut(int x, int y, const std::string& text) = 0;
};

// Records every call in order, as text: "Rectangle 0 0 100 50", "SetTextAlign 30",
// "TextOut 50 25 VEXA".
class RecordingDeviceContext : public DeviceContext {
 public:
  bool Rectangle(int left, int top, int right, int bottom) override;
  plat::UINT SetTextAlign(plat::UINT align) override;
  bool TextOut(int x, int y, const std::string& text) override;
  const std::vector<std::string>& calls() const { return m_calls; }

 private:
  plat::UINT m_align = TA_LEFT;
  std::vector<std::string> m_calls;
};

// The placeholder drawing of a control: a rectangle over bounds, centre-and-baseline alignment,
// and caption at the midpoint (each half truncated toward zero). S_OK.
plat::HRESULT DrawPlaceholder(DeviceContext& context, const RECT& bounds, const char* caption);

}  // namespace control_module
