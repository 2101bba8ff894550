// The foreground switch with borrowed input, as a window of a background process must make it.
#include "identity/dialogs/bring_to_foreground.h"

#include "platform/ui/window.h"

namespace vexa {

void BringToForeground(plat::HWND hwnd) {
  const plat::HWND foreground = plat::GetForegroundWindow();
  const plat::DWORD own_thread = plat::GetWindowThreadProcessId(hwnd, nullptr);
  if (foreground == nullptr) {
    // Nobody holds the foreground: there is no input to borrow.
    plat::SetForegroundWindow(hwnd);
    return;
  }
  const plat::DWORD foreground_thread = plat::GetWindowThreadProcessId(foreground, nullptr);
  if (foreground_thread == own_thread) {
    return;
  }
  plat::AttachThreadInput(foreground_thread, own_thread, plat::kTrue);
  plat::SetForegroundWindow(hwnd);
  plat::AttachThreadInput(foreground_thread, own_thread, plat::kFalse);
}

}  // namespace vexa
