// The ui layer's own view of the live-window registry: the children of a window in creation order
// (which is the template's tab order for a dialog's controls), and the hook that lets the
// foreground state forget a window as it is destroyed. Not for code outside platform/ui.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/window.h"

namespace plat {
namespace ui_internal {

// The live windows whose parent is parent, oldest first.
std::vector<Window*> ChildWindows(const Window* parent);

// A new window's place in the Z order: above every window made or raised before it.
std::uint64_t NextZOrder();

// Called by ~Window: a destroyed window stops being the foreground window.
void ForgetForegroundWindow(HWND hwnd);

}  // namespace ui_internal
}  // namespace plat
