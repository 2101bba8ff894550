// Where windows stand: their rectangles, the topmost band and the order within it, and the screen
// they stand on. Nothing is drawn, so placement is state that code reads back and that decides
// which window a mouse message reaches. One lock guards the placement of every window, so a
// window can be moved from its own thread while another thread looks at it.
#include <atomic>
#include <mutex>

#include "platform/base/win_error.h"
#include "platform/kernel/last_error.h"
#include "platform/machine/machine.h"
#include "platform/ui/window.h"
#include "platform/ui/window_registry.h"

namespace plat {
namespace {

// These apply when the machine's settings give no positive size.
constexpr int kDefaultScreenWidth = 1024;
constexpr int kDefaultScreenHeight = 768;

// This one mutex covers every window, so each read or write of a rectangle, extended style or Z
// order happens whole. As a function-local static it is built on first use.
std::mutex& PlacementMutex() {
  static std::mutex mutex;
  return mutex;
}

// Values start at 1 and only grow. A larger value stands higher, so the newest or most recently
// raised window lists first.
std::atomic<std::uint64_t> g_next_z_order{1};

// A missing window sets ERROR_INVALID_HANDLE here, which the placement tests expect.
Window* LiveWindow(HWND hwnd) {
  Window* window = WindowFromHandle(hwnd);
  if (window == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
  }
  return window;
}

// The screen position of a window's client origin: its own corner plus its ancestors' corners.
POINT ClientOrigin(const Window& window) {
  // Example: an edit at 90,0 inside a panel at 100,50 has its client origin at 190,50.
  POINT origin{0, 0};
  // The walk ends at a top-level window, whose corner is already in screen coordinates. No border
  // or caption offset is added.
  for (const Window* w = &window; w != nullptr; w = w->parent()) {
    const RECT rect = w->window_rect();
    origin.x += rect.left;
    origin.y += rect.top;
  }
  return origin;
}

// sign 1: client to screen coordinates; -1: back.
BOOL ShiftByClientOrigin(HWND hwnd, POINT* point, int sign) {
  Window* window = LiveWindow(hwnd);
  if (window == nullptr || point == nullptr) {
    return kFalse;
  }
  const POINT origin = ClientOrigin(*window);
  // Example: ClientToScreen on the edit maps 5,6 to 195,56. ScreenToClient on the panel then
  // subtracts 100,50, giving 95,6.
  point->x += sign * origin.x;
  point->y += sign * origin.y;
  return kTrue;
}

// Values of zero or below fall back to the default, so the test's 0 and -1280 both give the
// default.
int ScreenSetting(const MachineSettings& settings, const char* key, int fallback) {
  const int value = settings.GetInt("screen", key, fallback);
  return value > 0 ? value : fallback;
}

}  // namespace

namespace ui_internal {

// The atomic increment gives each call a distinct value whether or not PlacementMutex is held.
std::uint64_t NextZOrder() { return g_next_z_order++; }

}  // namespace ui_internal

RECT Window::window_rect() const {
  std::lock_guard<std::mutex> guard(PlacementMutex());
  return m_rect;
}

void Window::set_window_rect(const RECT& rect) {
  std::lock_guard<std::mutex> guard(PlacementMutex());
  m_rect = rect;
}

DWORD Window::ex_style() const {
  std::lock_guard<std::mutex> guard(PlacementMutex());
  return m_ex_style;
}

void Window::ModifyStyleEx(DWORD remove, DWORD add) {
  std::lock_guard<std::mutex> guard(PlacementMutex());
  // remove is cleared before add is applied, so a bit named in both ends up set.
  m_ex_style = (m_ex_style & ~remove) | add;
}

std::uint64_t Window::z_order() const {
  std::lock_guard<std::mutex> guard(PlacementMutex());
  return m_z_order;
}

void Window::BringToTop() {
  std::lock_guard<std::mutex> guard(PlacementMutex());
  // The fresh value lies above every value handed out so far.
  m_z_order = ui_internal::NextZOrder();
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  Window* window = LiveWindow(hwnd);
  if (window == nullptr || rect == nullptr) {
    return kFalse;
  }
  const RECT own = window->window_rect();
  // A window's own rectangle is relative to its parent's client origin. Example: the edit at
  // 90,0–150,18 in a panel at 100,50 reports 190,50–250,68.
  const POINT origin = window->parent() != nullptr ? ClientOrigin(*window->parent())
                                                   : POINT{0, 0};
  *rect = RECT{own.left + origin.x, own.top + origin.y, own.right + origin.x,
               own.bottom + origin.y};
  return kTrue;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  Window* window = LiveWindow(hwnd);
  if (window == nullptr || rect == nullptr) {
    return kFalse;
  }
  // The client rectangle is the full window size, because no frame is taken off.
  const RECT own = window->window_rect();
  *rect = RECT{0, 0, own.right - own.left, own.bottom - own.top};
  return kTrue;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) { return ShiftByClientOrigin(hwnd, point, 1); }

BOOL ScreenToClient(HWND hwnd, POINT* point) { return ShiftByClientOrigin(hwnd, point, -1); }

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL /*repaint*/) {
  Window* window = LiveWindow(hwnd);
  if (window == nullptr) {
    return kFalse;
  }
  // repaint has no effect.
  window->set_window_rect(RECT{x, y, x + width, y + height});
  return kTrue;
}

BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int width, int height,
                  UINT flags) {
  Window* window = LiveWindow(hwnd);
  if (window == nullptr) {
    return kFalse;
  }
  RECT rect = window->window_rect();
  // Moving keeps the old size. Example: the rectangle 10,20–110,70 moved to 1,2 becomes
  // 1,2–101,52.
  if ((flags & SWP_NOMOVE) == 0) {
    rect = RECT{x, y, x + (rect.right - rect.left), y + (rect.bottom - rect.top)};
  }
  // Sizing counts from the possibly new left and top. With both a move and a size, 1,2,30,40 gives
  // 1,2–31,42.
  if ((flags & SWP_NOSIZE) == 0) {
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
  }
  window->set_window_rect(rect);
  // Any other insert_after, such as a window handle, leaves both the Z order and the topmost style
  // as they were.
  if ((flags & SWP_NOZORDER) == 0) {
    if (insert_after == HWND_TOPMOST) {
      window->ModifyStyleEx(0, WS_EX_TOPMOST);
      window->BringToTop();
    } else if (insert_after == HWND_NOTOPMOST) {
      // Dropping out of the topmost band also raises the window within the normal band.
      window->ModifyStyleEx(WS_EX_TOPMOST, 0);
      window->BringToTop();
    } else if (insert_after == HWND_TOP) {
      window->BringToTop();
    }
  }
  // When both flags are given, SWP_SHOWWINDOW wins.
  if ((flags & SWP_SHOWWINDOW) != 0) {
    window->ShowWindow(SW_SHOW);
  } else if ((flags & SWP_HIDEWINDOW) != 0) {
    window->ShowWindow(SW_HIDE);
  }
  return kTrue;
}

LONG GetWindowLongA(HWND hwnd, int index) {
  Window* window = LiveWindow(hwnd);
  if (window == nullptr) {
    return 0;
  }
  // A dead window and any other index both answer 0, so 0 alone does not signal failure.
  if (index == GWL_STYLE) {
    return static_cast<LONG>(window->style());
  }
  if (index == GWL_EXSTYLE) {
    return static_cast<LONG>(window->ex_style());
  }
  return 0;
}

int GetSystemMetrics(int index) {
  // Settings are read on every call, so a newly made machine's screen size applies at once.
  const MachineSettings& settings = CurrentMachine().settings();
  if (index == SM_CXSCREEN) {
    return ScreenSetting(settings, "width", kDefaultScreenWidth);
  }
  if (index == SM_CYSCREEN) {
    return ScreenSetting(settings, "height", kDefaultScreenHeight);
  }
  // Metrics other than the two screen sizes answer 0.
  return 0;
}

}  // namespace plat
