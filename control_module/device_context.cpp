// The recording device context and the placeholder drawing.
#include "control_module/device_context.h"

namespace control_module {

bool RecordingDeviceContext::Rectangle(int left, int top, int right, int bottom) {
  m_calls.push_back("Rectangle " + std::to_string(left) + " " + std::to_string(top) + " " +
                    std::to_string(right) + " " + std::to_string(bottom));
  return true;
}

plat::UINT RecordingDeviceContext::SetTextAlign(plat::UINT align) {
  m_calls.push_back("SetTextAlign " + std::to_string(align));
  plat::UINT previous = m_align;
  m_align = align;
  return previous;
}

bool RecordingDeviceContext::TextOut(int x, int y, const std::string& text) {
  m_calls.push_back("TextOut " + std::to_string(x) + " " + std::to_string(y) + " " + text);
  return true;
}

plat::HRESULT DrawPlaceholder(DeviceContext& context, const RECT& bounds, const char* caption) {
  context.Rectangle(bounds.left, bounds.top, bounds.right, bounds.bottom);
  context.SetTextAlign(TA_CENTER | TA_BASELINE);
  // C++ division truncates toward zero, as the C division the drawing was written with.
  context.TextOut((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2, caption);
  return plat::S_OK;
}

}  // namespace control_module
