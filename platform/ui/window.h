// Windows of the emulated machine: a dialog or a control, known to the rest of the system by its
// HWND. Windows are not drawn on a screen; each holds the state a person would see (text,
// enabled, visible, focus) and is driven by the front-end. Every live window is registered, so a
// handle of a destroyed window is refused instead of touching freed memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/win_types.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/message_queue.h"

namespace plat {

using LRESULT = std::intptr_t;
using INT_PTR = std::intptr_t;

// Messages the layer posts or sends to windows.
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_SHOWWINDOW = 0x0018;  // wParam TRUE: shown
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;

// Mouse messages: wParam holds the buttons down, lParam the point in the receiver's client
// coordinates, x in the low and y in the high word, each a signed 16-bit number.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr LPARAM MAKELPARAM(int low, int high) {
  return static_cast<LPARAM>((static_cast<DWORD>(high & 0xFFFF) << 16) |
                             static_cast<DWORD>(low & 0xFFFF));
}
constexpr int GET_X_LPARAM(LPARAM lparam) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(lparam & 0xFFFF));
}
constexpr int GET_Y_LPARAM(LPARAM lparam) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((lparam >> 16) & 0xFFFF));
}

// Virtual keys a script can press.
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_F5 = 0x74;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;

// Placement (window_placement.cpp).
constexpr int GWL_EXSTYLE = -20;
constexpr int GWL_STYLE = -16;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-2));
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;

enum class ControlKind;
class Raster;

class Window {
 public:
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  virtual ~Window();

  HWND hwnd() { return static_cast<HWND>(this); }
  // The control id (the dialog's template id for a dialog).
  int id() const { return m_id; }
  DWORD style() const { return m_style; }
  void ModifyStyle(DWORD remove, DWORD add) { m_style = (m_style & ~remove) | add; }
  Window* parent() const { return m_parent; }
  // The thread that created the window; its messages run there.
  DWORD thread_id() const { return m_thread_id; }

  // GBK texts. For an edit or combo box the text of its edit field.
  virtual std::string GetWindowText() const { return m_text; }
  virtual void SetWindowText(const std::string& text);
  bool IsWindowEnabled() const { return m_enabled; }
  void EnableWindow(bool enable) { m_enabled = enable; }
  bool IsWindowVisible() const { return m_visible; }
  // SW_MINIMIZE and SW_SHOWMINIMIZED minimise the window, SW_SHOWNORMAL and SW_RESTORE restore
  // it, the others keep that state. A change of either state invalidates the window.
  void ShowWindow(int show);
  bool IsIconic() const { return m_iconic; }

  // Painting (window_paint.h). The pixels of the client area, made on first use; nullptr for a
  // window the layer does not draw (a control).
  virtual std::shared_ptr<Raster> ClientSurface() { return nullptr; }
  // Whether the client area waits for WM_PAINT; a new window does.
  bool update_pending() const { return m_update_pending; }
  void set_update_pending(bool pending) { m_update_pending = pending; }

  // A posted or sent message for this window. The default does what Windows' default handling
  // does for the icons and painting messages of window_paint.h and ignores the rest.
  virtual LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);

  // Placement, readable and changeable from any thread. The rectangle is in screen coordinates
  // for a top-level window and in its parent's client coordinates for a child. No non-client
  // frame is emulated: the client area is the whole window. Changing it sends no message.
  RECT window_rect() const;
  void set_window_rect(const RECT& rect);
  DWORD ex_style() const;
  void ModifyStyleEx(DWORD remove, DWORD add);
  // Where the window stands among its band (topmost or not): higher is nearer the top.
  std::uint64_t z_order() const;
  void BringToTop();

  // Keyboard focus of the window's top-level dialog moves to this window (when it is enabled
  // and visible; otherwise nothing happens). Returns the window that had it, or nullptr. When
  // the focus moves, the window that had it learns first that it lost it, then this one that it
  // has it (WM_KILLFOCUS, WM_SETFOCUS), as on Windows.
  Window* SetFocus();

 protected:
  Window(Window* parent, int id, DWORD style);

  enum class FocusChange { Lost, Gained };
  // The focus came to or left this window; a control notifies its parent as Windows' does.
  virtual void OnFocusChange(FocusChange /*change*/) {}

  // A notification from this control to its parent (WM_COMMAND with code).
  void NotifyParentCommand(UINT code);

  std::string m_text;

 private:
  Window* m_parent;
  int m_id;
  DWORD m_style;
  bool m_enabled;
  bool m_visible = true;
  bool m_iconic = false;
  bool m_update_pending = true;
  LPARAM m_icons[2] = {0, 0};  // WM_SETICON's ICON_SMALL and ICON_BIG
  DWORD m_thread_id;
  // Guarded by the placement lock of window_placement.cpp.
  RECT m_rect{0, 0, 0, 0};
  DWORD m_ex_style = 0;
  std::uint64_t m_z_order;
};

// The live window of a handle; nullptr for a handle that names no live window.
Window* WindowFromHandle(HWND hwnd);
// Same as IsWindow.
BOOL IsWindow(HWND hwnd);

// Posts a message to a window's thread queue; it reaches the window's HandleMessage when that
// thread pumps. FALSE when hwnd names no live window (also when it is gone by then: the message is
// dropped).
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// Placement as Windows gives it. FALSE (with ERROR_INVALID_HANDLE) when hwnd names no live window
// or an out-parameter is null.
BOOL GetWindowRect(HWND hwnd, RECT* rect);  // screen coordinates
BOOL GetClientRect(HWND hwnd, RECT* rect);  // {0, 0, width, height}
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
// x, y: the new top-left corner (screen coordinates, or the parent's client coordinates for a
// child); repaint is accepted and ignored, nothing being drawn.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
// insert_after: HWND_TOPMOST or HWND_NOTOPMOST set or clear WS_EX_TOPMOST and bring the window to
// the top of its band, HWND_TOP brings it to the top of its band; SWP_NOZORDER, or the handle of
// another window, leaves the order as it is. SWP_NOMOVE, SWP_NOSIZE, SWP_SHOWWINDOW and
// SWP_HIDEWINDOW as on Windows.
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int width, int height, UINT flags);
// GWL_STYLE and GWL_EXSTYLE; 0 for another index or a dead handle.
LONG GetWindowLongA(HWND hwnd, int index);
// SM_CXSCREEN, SM_CYSCREEN: the machine's [screen] width and height settings in pixels (default
// 1024 by 768); 0 for another index.
int GetSystemMetrics(int index);
// Calls proc for every top-level window, in Z order (topmost windows first), until it answers
// FALSE. Windows made or destroyed by proc are not seen or are skipped.
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lparam);

// The focus window of the calling thread's active dialog, or nullptr.
Window* GetFocusWindow();

// The foreground window of the machine's desktop and the thread input attachment, as far as the
// system uses them: a window brought to the foreground by another thread must attach that
// thread's input first, or SetForegroundWindow fails as on Windows.
HWND GetForegroundWindow();
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id);
BOOL AttachThreadInput(DWORD attach, DWORD attach_to, BOOL do_attach);
BOOL SetForegroundWindow(HWND hwnd);

}  // namespace plat
