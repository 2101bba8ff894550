// The desktop's foreground window and the thread input attachments, with the rule Windows applies
// to SetForegroundWindow: a thread may take the foreground only when it already has it, nobody
// has it, or its input is attached to the thread that has it. State is process-wide.
#include <algorithm>
#include <mutex>
#include <set>
#include <utility>

#include "platform/ui/window.h"
#include "platform/ui/window_registry.h"

namespace plat {
namespace {

// The emulated machine runs each process's windows in one process as far as this state goes.
constexpr DWORD kProcessId = 1;

struct ForegroundState {
  std::mutex mutex;
  HWND foreground = nullptr;
  // Attached thread pairs, smaller id first: attachment shares input state both ways.
  std::set<std::pair<DWORD, DWORD>> attached;
};

ForegroundState& State() {
  static auto* state = new ForegroundState();
  return *state;
}

std::pair<DWORD, DWORD> Pair(DWORD a, DWORD b) { return {std::min(a, b), std::max(a, b)}; }

}  // namespace

namespace ui_internal {

void ForgetForegroundWindow(HWND hwnd) {
  ForegroundState& state = State();
  std::lock_guard<std::mutex> guard(state.mutex);
  if (state.foreground == hwnd) {
    state.foreground = nullptr;
  }
}

}  // namespace ui_internal

HWND GetForegroundWindow() {
  ForegroundState& state = State();
  std::lock_guard<std::mutex> guard(state.mutex);
  return state.foreground;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id) {
  Window* window = WindowFromHandle(hwnd);
  if (window == nullptr) {
    return 0;
  }
  if (process_id != nullptr) {
    *process_id = kProcessId;
  }
  return window->thread_id();
}

BOOL AttachThreadInput(DWORD attach, DWORD attach_to, BOOL do_attach) {
  if (attach == 0 || attach_to == 0 || attach == attach_to) {
    return kFalse;
  }
  ForegroundState& state = State();
  std::lock_guard<std::mutex> guard(state.mutex);
  if (do_attach != kFalse) {
    state.attached.insert(Pair(attach, attach_to));
    return kTrue;
  }
  return state.attached.erase(Pair(attach, attach_to)) != 0 ? kTrue : kFalse;
}

BOOL SetForegroundWindow(HWND hwnd) {
  DWORD caller = GetCurrentThreadId();
  ForegroundState& state = State();
  std::lock_guard<std::mutex> guard(state.mutex);
  // Looked up under the state's mutex: a window ending meanwhile forgets itself after this call,
  // and a destroyed foreground window has already been forgotten.
  if (IsWindow(hwnd) == kFalse) {
    return kFalse;
  }
  Window* current = state.foreground != nullptr ? WindowFromHandle(state.foreground) : nullptr;
  if (current != nullptr) {
    DWORD owner = current->thread_id();
    if (owner != caller && state.attached.count(Pair(caller, owner)) == 0) {
      return kFalse;
    }
  }
  state.foreground = hwnd;
  return kTrue;
}

}  // namespace plat
