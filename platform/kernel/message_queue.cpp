// The thread message queue and the registry of live thread queues that PostThreadMessageA
// reaches other threads through.
#include "platform/kernel/message_queue.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <unordered_map>
#include <utility>

#include "platform/base/win_error.h"
#include "platform/kernel/last_error.h"
#include "platform/machine/machine.h"

namespace plat {
namespace {

// A wait for a timer sleeps in slices this long so that a message posted meanwhile from another
// thread is seen soon after.
constexpr std::int64_t kWaitSliceMicros = 10000;

// Live thread queues by thread id. A poster holds the mutex while posting, and a thread removes
// its queue under the same mutex before the queue ends, so a post never reaches a freed queue.
std::mutex& QueuesMutex() {
  static std::mutex mutex;
  return mutex;
}

std::unordered_map<DWORD, MessageQueue*>& LiveQueues() {
  static auto* registry = new std::unordered_map<DWORD, MessageQueue*>();
  return *registry;
}

class ThreadQueueHolder {
 public:
  ~ThreadQueueHolder() {
    if (m_queue != nullptr) {
      std::lock_guard<std::mutex> guard(QueuesMutex());
      LiveQueues().erase(m_queue->thread_id());
    }
  }

  MessageQueue& Get() {
    if (m_queue == nullptr) {
      m_queue = std::make_unique<MessageQueue>(CurrentMachineClock(), GetCurrentThreadId());
      std::lock_guard<std::mutex> guard(QueuesMutex());
      LiveQueues()[m_queue->thread_id()] = m_queue.get();
    }
    return *m_queue;
  }

 private:
  std::unique_ptr<MessageQueue> m_queue;
};

// The ui layer's window procedure stand-in, for messages posted to windows.
std::atomic<WindowMessageHandler>& WindowHandler() {
  static std::atomic<WindowMessageHandler> handler{nullptr};
  return handler;
}

}  // namespace

void SetWindowMessageHandler(WindowMessageHandler handler) { WindowHandler().store(handler); }

MessageQueue::MessageQueue(Clock& clock, DWORD thread_id)
    : m_clock(clock), m_thread_id(thread_id) {}

DWORD MessageQueue::TickCount() {
  return static_cast<DWORD>(m_clock.MonotonicMicros() / 1000);
}

void MessageQueue::Post(UINT message, WPARAM wparam, LPARAM lparam) {
  Post(nullptr, message, wparam, lparam);
}

void MessageQueue::Post(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  MSG msg;
  msg.hwnd = hwnd;
  msg.message = message;
  msg.wParam = wparam;
  msg.lParam = lparam;
  msg.time = TickCount();
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_messages.push_back(msg);
  }
  m_posted.notify_all();
}

void MessageQueue::RemoveWindowMessages(HWND hwnd) {
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_messages.erase(std::remove_if(m_messages.begin(), m_messages.end(),
                                    [hwnd](const MSG& msg) { return msg.hwnd == hwnd; }),
                     m_messages.end());
  }
  KillWindowTimers(hwnd);
}

void MessageQueue::PostQuit(int exit_code) {
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_quit = true;
    m_exit_code = exit_code;
  }
  m_posted.notify_all();
}

UINT_PTR MessageQueue::StartTimer(const TimerKey& key, UINT elapse_milliseconds) {
  UINT elapse = elapse_milliseconds < USER_TIMER_MINIMUM ? USER_TIMER_MINIMUM : elapse_milliseconds;
  std::int64_t now = m_clock.MonotonicMicros();
  UINT_PTR id = key.second;
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    // With no window, Windows keeps the caller's id only for a timer that already exists.
    if (key.first == nullptr && m_timers.count(key) == 0) {
      do {
        id = m_next_timer_id++;
      } while (id == 0 || m_timers.count({nullptr, id}) != 0);
    }
    m_timers[{key.first, id}] = Timer{elapse, now + static_cast<std::int64_t>(elapse) * 1000};
  }
  m_posted.notify_all();
  return id;
}

UINT_PTR MessageQueue::SetTimer(UINT_PTR id, UINT elapse_milliseconds) {
  return StartTimer({nullptr, id}, elapse_milliseconds);
}

BOOL MessageQueue::KillTimer(UINT_PTR id) { return KillTimer(nullptr, id); }

UINT_PTR MessageQueue::SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_milliseconds) {
  if (hwnd == nullptr) {
    return SetTimer(id, elapse_milliseconds);
  }
  StartTimer({hwnd, id}, elapse_milliseconds);
  return id != 0 ? id : 1;
}

BOOL MessageQueue::KillTimer(HWND hwnd, UINT_PTR id) {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_timers.erase({hwnd, id}) != 0 ? kTrue : kFalse;
}

void MessageQueue::KillWindowTimers(HWND hwnd) {
  std::lock_guard<std::mutex> guard(m_mutex);
  for (auto it = m_timers.begin(); it != m_timers.end();) {
    it = it->first.first == hwnd ? m_timers.erase(it) : std::next(it);
  }
}

const std::pair<const MessageQueue::TimerKey, MessageQueue::Timer>* MessageQueue::EarliestTimer()
    const {
  const std::pair<const TimerKey, Timer>* earliest = nullptr;
  for (const auto& entry : m_timers) {
    if (earliest == nullptr || entry.second.due_micros < earliest->second.due_micros) {
      earliest = &entry;
    }
  }
  return earliest;
}

bool MessageQueue::TakeReady(MSG* msg, UINT remove, std::int64_t now) {
  bool take = (remove & PM_REMOVE) != 0;
  if (!m_messages.empty()) {
    *msg = m_messages.front();
    if (take) {
      m_messages.pop_front();
    }
    return true;
  }
  if (m_quit) {
    *msg = MSG{};
    msg->message = WM_QUIT;
    msg->wParam = static_cast<WPARAM>(m_exit_code);
    msg->time = static_cast<DWORD>(now / 1000);
    if (take) {
      m_quit = false;
    }
    return true;
  }
  auto* earliest = EarliestTimer();
  if (earliest != nullptr && earliest->second.due_micros <= now) {
    *msg = MSG{};
    msg->hwnd = earliest->first.first;
    msg->message = WM_TIMER;
    msg->wParam = earliest->first.second;
    msg->time = static_cast<DWORD>(now / 1000);
    if (take) {
      Timer& timer = m_timers[earliest->first];
      timer.due_micros = now + static_cast<std::int64_t>(timer.elapse_ms) * 1000;
    }
    return true;
  }
  return false;
}

BOOL MessageQueue::Peek(MSG* msg, UINT remove) {
  std::int64_t now = m_clock.MonotonicMicros();
  std::lock_guard<std::mutex> guard(m_mutex);
  return TakeReady(msg, remove, now) ? kTrue : kFalse;
}

BOOL MessageQueue::Get(MSG* msg) {
  return GetUntil(msg, std::numeric_limits<std::int64_t>::max()) == GetResult::Quit ? kFalse
                                                                                    : kTrue;
}

MessageQueue::GetResult MessageQueue::GetUntil(MSG* msg, std::int64_t deadline_micros) {
  const bool forever = deadline_micros == std::numeric_limits<std::int64_t>::max();
  Clock& time = m_clock;
  std::unique_lock<std::mutex> guard(m_mutex);
  for (;;) {
    std::int64_t now = time.MonotonicMicros();
    if (TakeReady(msg, PM_REMOVE, now)) {
      return msg->message == WM_QUIT ? GetResult::Quit : GetResult::Message;
    }
    if (now >= deadline_micros) {
      return GetResult::TimedOut;
    }
    auto* earliest = EarliestTimer();
    if (earliest == nullptr && forever) {
      m_posted.wait(guard);
      continue;
    }
    std::int64_t wake = std::min(deadline_micros, now + kWaitSliceMicros);
    if (earliest != nullptr) {
      wake = std::min(wake, earliest->second.due_micros);
    }
    guard.unlock();
    time.SleepUntil(wake);
    guard.lock();
  }
}

std::int64_t MessageQueue::NowMicros() { return m_clock.MonotonicMicros(); }

void MessageQueue::Dispatch(const MSG& msg) {
  if (msg.hwnd != nullptr) {
    WindowMessageHandler handler = WindowHandler().load();
    if (handler != nullptr) {
      handler(msg);
    }
    return;
  }
  DispatchHook hook;
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    auto found = m_hooks.find(msg.message);
    if (found == m_hooks.end()) {
      return;
    }
    // A copy, so that the hook may replace or remove itself while it runs.
    hook = found->second;
  }
  hook(msg);
}

void MessageQueue::SetDispatchHook(UINT message, DispatchHook hook) {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (hook) {
    m_hooks[message] = std::move(hook);
  } else {
    m_hooks.erase(message);
  }
}

std::size_t MessageQueue::PumpUntilIdle() {
  std::size_t count = 0;
  MSG msg;
  while (Peek(&msg, PM_NOREMOVE) && msg.message != WM_QUIT) {
    Peek(&msg, PM_REMOVE);
    Dispatch(msg);
    ++count;
  }
  return count;
}

DWORD GetCurrentThreadId() {
  static std::atomic<DWORD> next{1};
  thread_local DWORD id = next.fetch_add(1);
  return id;
}

MessageQueue& CurrentThreadQueue() {
  thread_local ThreadQueueHolder holder;
  return holder.Get();
}

BOOL PeekMessageA(MSG* msg, HWND, UINT, UINT, UINT remove) {
  return CurrentThreadQueue().Peek(msg, remove);
}

BOOL GetMessageA(MSG* msg, HWND, UINT, UINT) { return CurrentThreadQueue().Get(msg); }

void DispatchMessageA(const MSG* msg) { CurrentThreadQueue().Dispatch(*msg); }

void PostQuitMessage(int exit_code) { CurrentThreadQueue().PostQuit(exit_code); }

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_milliseconds, void*) {
  return CurrentThreadQueue().SetTimer(hwnd, id, elapse_milliseconds);
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) { return CurrentThreadQueue().KillTimer(hwnd, id); }

BOOL PostThreadMessageA(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam) {
  return PostThreadWindowMessage(thread_id, nullptr, message, wparam, lparam);
}

BOOL PostThreadWindowMessage(DWORD thread_id, HWND hwnd, UINT message, WPARAM wparam,
                             LPARAM lparam) {
  std::lock_guard<std::mutex> guard(QueuesMutex());
  auto found = LiveQueues().find(thread_id);
  if (found == LiveQueues().end()) {
    SetLastError(kErrorInvalidThreadId);
    return kFalse;
  }
  found->second->Post(hwnd, message, wparam, lparam);
  return kTrue;
}

BOOL PostThreadQuitMessage(DWORD thread_id, int exit_code) {
  std::lock_guard<std::mutex> guard(QueuesMutex());
  auto found = LiveQueues().find(thread_id);
  if (found == LiveQueues().end()) {
    SetLastError(kErrorInvalidThreadId);
    return kFalse;
  }
  found->second->PostQuit(exit_code);
  return kTrue;
}

void RemoveThreadWindowMessages(DWORD thread_id, HWND hwnd) {
  std::lock_guard<std::mutex> guard(QueuesMutex());
  auto found = LiveQueues().find(thread_id);
  if (found != LiveQueues().end()) {
    found->second->RemoveWindowMessages(hwnd);
  }
}

}  // namespace plat
