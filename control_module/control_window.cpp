// Reflection of notification messages.
#include "control_module/control_window.h"

namespace control_module {

bool IsReflectedNotification(plat::UINT message) {
  // Messages below 0x2000 are never reflected. Checking this first also keeps the unsigned
  // subtraction below from wrapping around.
  if (message < OCM__BASE) {
    return false;
  }
  plat::UINT original = message - OCM__BASE;
  // For example, 0x2135 gives 0x135, which lies inside WM_CTLCOLORMSGBOX..WM_CTLCOLORSTATIC, so it
  // is reflected. By contrast, 0x2030 gives 0x30, one past WM_CHARTOITEM, so it is not.
  return (original >= WM_DRAWITEM && original <= WM_CHARTOITEM) || original == WM_COMPAREITEM ||
         original == WM_NOTIFY || original == WM_COMMAND || original == WM_HSCROLL ||
         original == WM_VSCROLL ||
         (original >= WM_CTLCOLORMSGBOX && original <= WM_CTLCOLORSTATIC) ||
         original == WM_PARENTNOTIFY;
}

bool ControlWindow::ProcessWindowMessage(HWND window, plat::UINT message, WPARAM wparam,
                                         LPARAM lparam, LRESULT* result) {
  LRESULT answer = 0;
  // The base map answers into a local value, so the caller's *result changes only when a message
  // is actually handled. A message that is left untouched keeps the caller's value.
  if (HandleBaseMessage(window, message, wparam, lparam, &answer)) {
    *result = answer;
    return true;
  }
  if (IsReflectedNotification(message)) {
    *result = m_default_procedure.Call(window, message - OCM__BASE, wparam, lparam);
    return true;
  }
  return false;
}

bool ControlWindow::HandleBaseMessage(HWND, plat::UINT, WPARAM, LPARAM, LRESULT*) {
  return false;
}

}  // namespace control_module
