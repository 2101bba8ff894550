// The default handling of the painting messages, which Window::HandleMessage hands over. Not for
// code outside platform/ui.
#pragma once

#include "platform/ui/window.h"

namespace plat {
namespace ui_internal {

// WM_PAINT, WM_ERASEBKGND and WM_ICONERASEBKGND as window_paint.h describes; 0 for other messages.
LRESULT DefaultPaintMessage(Window& window, UINT message, WPARAM wparam);

}  // namespace ui_internal
}  // namespace plat
