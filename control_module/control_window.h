// The control's window-message handling: the control base's own map first, then reflected
// notifications (a parent's notification sent back to the control with 0x2000 added) answered
// by the default window procedure with the parent's message number, as ATL controls do.
#pragma once

#include <cstdint>

#include "platform/base/win_types.h"

namespace control_module {

using HWND = void*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

constexpr plat::UINT WM_DRAWITEM = 0x002B;
constexpr plat::UINT WM_MEASUREITEM = 0x002C;
constexpr plat::UINT WM_DELETEITEM = 0x002D;
constexpr plat::UINT WM_VKEYTOITEM = 0x002E;
constexpr plat::UINT WM_CHARTOITEM = 0x002F;
constexpr plat::UINT WM_COMPAREITEM = 0x0039;
constexpr plat::UINT WM_NOTIFY = 0x004E;
constexpr plat::UINT WM_COMMAND = 0x0111;
constexpr plat::UINT WM_HSCROLL = 0x0114;
constexpr plat::UINT WM_VSCROLL = 0x0115;
constexpr plat::UINT WM_CTLCOLORMSGBOX = 0x0132;
constexpr plat::UINT WM_CTLCOLORSTATIC = 0x0138;
constexpr plat::UINT WM_PARENTNOTIFY = 0x0210;
constexpr plat::UINT OCM__BASE = 0x2000;  // WM_USER + 0x1C00

// The window procedure that answers messages nobody handled. A later UI layer gives the real
// one; tests record the calls.
class DefaultWindowProcedure {
 public:
  DefaultWindowProcedure() = default;
  DefaultWindowProcedure(const DefaultWindowProcedure&) = delete;
  DefaultWindowProcedure& operator=(const DefaultWindowProcedure&) = delete;
  virtual ~DefaultWindowProcedure() = default;
  virtual LRESULT Call(HWND window, plat::UINT message, WPARAM wparam, LPARAM lparam) = 0;
};

// Whether message is a reflected notification the control answers.
bool IsReflectedNotification(plat::UINT message);

// A control's message handling. Subclasses override HandleBaseMessage with the control base's
// map (the default handles nothing).
class ControlWindow {
 public:
  explicit ControlWindow(DefaultWindowProcedure& default_procedure)
      : m_default_procedure(default_procedure) {}
  ControlWindow(const ControlWindow&) = delete;
  ControlWindow& operator=(const ControlWindow&) = delete;
  virtual ~ControlWindow() = default;

  // true when handled, with *result set. A reflected notification gets the default window
  // procedure's answer to the parent's message (message - 0x2000); anything else is left.
  bool ProcessWindowMessage(HWND window, plat::UINT message, WPARAM wparam, LPARAM lparam,
                            LRESULT* result);

 protected:
  virtual bool HandleBaseMessage(HWND window, plat::UINT message, WPARAM wparam, LPARAM lparam,
                                 LRESULT* result);

 private:
  DefaultWindowProcedure& m_default_procedure;
};

}  // namespace control_module
