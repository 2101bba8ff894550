// Window basics and the live-window registry. Every window registers itself while it lives, so a
// handle kept past its window's end (a posted message, a stale HWND in a caller) is recognised and
// refused. The registry is shared by every thread of the process and guarded by one mutex.
#include "platform/ui/window.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "platform/ui/dialog.h"
#include "platform/ui/window_paint.h"
#include "platform/ui/window_paint_internal.h"
#include "platform/ui/window_registry.h"

namespace plat {
namespace {

struct Registration {
  Window* window = nullptr;
  std::uint64_t serial = 0;  // creation order
};

std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

// Keyed by the handle, so a lookup never casts a foreign pointer to a Window.
std::unordered_map<HWND, Registration>& Registry() {
  static auto* registry = new std::unordered_map<HWND, Registration>();
  return *registry;
}

std::uint64_t g_next_serial = 1;  // guarded by RegistryMutex

// Messages posted to windows reach them here, on the window's thread.
void DispatchWindowMessage(const MSG& msg) {
  Window* window = WindowFromHandle(msg.hwnd);
  if (window != nullptr) {
    window->HandleMessage(msg.message, msg.wParam, msg.lParam);
  }
}

// The dialog whose controls include window: its nearest Dialog ancestor.
Dialog* OwningDialog(const Window* window) {
  for (Window* up = window->parent(); up != nullptr; up = up->parent()) {
    if (auto* dialog = dynamic_cast<Dialog*>(up)) {
      return dialog;
    }
  }
  return nullptr;
}

}  // namespace

namespace ui_internal {

std::vector<Window*> ChildWindows(const Window* parent) {
  std::vector<Registration> found;
  {
    std::lock_guard<std::mutex> guard(RegistryMutex());
    for (const auto& entry : Registry()) {
      if (entry.second.window->parent() == parent) {
        found.push_back(entry.second);
      }
    }
  }
  std::sort(found.begin(), found.end(),
            [](const Registration& a, const Registration& b) { return a.serial < b.serial; });
  std::vector<Window*> children;
  children.reserve(found.size());
  for (const Registration& r : found) {
    children.push_back(r.window);
  }
  return children;
}

}  // namespace ui_internal

Window::Window(Window* parent, int id, DWORD style)
    : m_parent(parent),
      m_id(id),
      m_style(style),
      m_enabled((style & WS_DISABLED) == 0),
      m_thread_id(GetCurrentThreadId()),
      m_z_order(ui_internal::NextZOrder()) {
  static std::once_flag installed;
  std::call_once(installed, [] { SetWindowMessageHandler(&DispatchWindowMessage); });
  // A thread that makes a window gets a queue, as on Windows, so messages can be posted to it.
  (void)CurrentThreadQueue();
  std::lock_guard<std::mutex> guard(RegistryMutex());
  Registry()[hwnd()] = Registration{this, g_next_serial++};
}

Window::~Window() {
  {
    // Messages still waiting for this window go with it: a window made later at the same
    // address must not receive them. Under the registry's mutex, as PostMessageA posts.
    std::lock_guard<std::mutex> guard(RegistryMutex());
    Registry().erase(hwnd());
    RemoveThreadWindowMessages(m_thread_id, hwnd());
  }
  ui_internal::ForgetForegroundWindow(hwnd());
}

void Window::SetWindowText(const std::string& text) { m_text = text; }

void Window::ShowWindow(int show) {
  const bool visible = show != SW_HIDE;
  bool iconic = m_iconic;
  if (show == SW_MINIMIZE || show == SW_SHOWMINIMIZED) {
    iconic = true;
  } else if (show == SW_SHOWNORMAL || show == SW_RESTORE) {
    iconic = false;
  }
  if (visible != m_visible || iconic != m_iconic) {
    m_update_pending = true;
  }
  m_visible = visible;
  m_iconic = iconic;
}

LRESULT Window::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SETICON:
    case WM_GETICON: {
      if (wparam != ICON_SMALL && wparam != ICON_BIG) {
        return 0;
      }
      LPARAM& icon = m_icons[wparam];
      const LPARAM previous = icon;
      if (message == WM_SETICON) {
        icon = lparam;
      }
      return previous;
    }
    default:
      return ui_internal::DefaultPaintMessage(*this, message, wparam);
  }
}

Window* Window::SetFocus() {
  Dialog* dialog = OwningDialog(this);
  if (dialog == nullptr || !IsWindowEnabled() || !IsWindowVisible()) {
    return nullptr;
  }
  Window* previous = dialog->focus();
  if (previous == this) {
    return previous;
  }
  dialog->set_focus(this);
  if (previous != nullptr && WindowFromHandle(previous->hwnd()) == previous) {
    previous->OnFocusChange(FocusChange::Lost);
  }
  // A handler of the loss may have moved the focus on; then this window never had it.
  if (dialog->focus() == this) {
    OnFocusChange(FocusChange::Gained);
  }
  return previous;
}

void Window::NotifyParentCommand(UINT code) {
  if (auto* dialog = dynamic_cast<Dialog*>(m_parent)) {
    dialog->SendCommand(m_id, code);
  }
}

Window* WindowFromHandle(HWND hwnd) {
  if (hwnd == nullptr) {
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(RegistryMutex());
  auto found = Registry().find(hwnd);
  return found != Registry().end() ? found->second.window : nullptr;
}

BOOL IsWindow(HWND hwnd) { return WindowFromHandle(hwnd) != nullptr ? kTrue : kFalse; }

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Posted under the registry's mutex, so the window cannot end between the look-up and the
  // post (its destructor drops what was posted).
  std::lock_guard<std::mutex> guard(RegistryMutex());
  auto found = Registry().find(hwnd);
  if (hwnd == nullptr || found == Registry().end()) {
    return kFalse;
  }
  return PostThreadWindowMessage(found->second.window->thread_id(), hwnd, message, wparam, lparam);
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lparam) {
  struct TopLevel {
    HWND hwnd;
    bool topmost;
    std::uint64_t z_order;
  };
  std::vector<TopLevel> windows;
  {
    // Read under the registry's mutex, so no window ends while its placement is read.
    std::lock_guard<std::mutex> guard(RegistryMutex());
    for (const auto& entry : Registry()) {
      Window* window = entry.second.window;
      if (window->parent() == nullptr) {
        windows.push_back({entry.first, (window->ex_style() & WS_EX_TOPMOST) != 0,
                           window->z_order()});
      }
    }
  }
  std::sort(windows.begin(), windows.end(), [](const TopLevel& a, const TopLevel& b) {
    return a.topmost != b.topmost ? a.topmost : a.z_order > b.z_order;
  });
  for (const TopLevel& window : windows) {
    if (IsWindow(window.hwnd) && !proc(window.hwnd, lparam)) {
      break;
    }
  }
  return kTrue;
}

Window* GetFocusWindow() {
  // The active dialog of the thread: the newest of its dialogs that is still running and shown
  // with a focus (a dialog opened from a handler of another is newer than it).
  DWORD thread = GetCurrentThreadId();
  Dialog* active = nullptr;
  std::uint64_t newest = 0;
  std::lock_guard<std::mutex> guard(RegistryMutex());
  for (const auto& entry : Registry()) {
    Window* window = entry.second.window;
    if (window->thread_id() != thread || entry.second.serial < newest) {
      continue;
    }
    auto* dialog = dynamic_cast<Dialog*>(window);
    if (dialog != nullptr && !dialog->ended() && dialog->IsWindowVisible() &&
        dialog->focus() != nullptr && Registry().count(dialog->focus()->hwnd()) != 0) {
      active = dialog;
      newest = entry.second.serial;
    }
  }
  return active != nullptr ? active->focus() : nullptr;
}

}  // namespace plat
