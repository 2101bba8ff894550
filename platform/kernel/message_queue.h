// The thread message queue of the emulated machine: posted messages, thread timers, WM_QUIT and
// Peek/Get-style retrieval, in the order Windows hands them out. A message without a window (hwnd
// null) goes to the dispatch hook of its id; one posted to a window goes to the window-message
// handler that the ui layer installs, which plays the window procedure.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

#include "platform/base/win_types.h"
#include "platform/machine/clock.h"

namespace plat {

using HWND = void*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using UINT_PTR = std::uintptr_t;

constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_USER = 0x0400;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// Windows raises shorter timer periods to this many milliseconds.
constexpr UINT USER_TIMER_MINIMUM = 10;

struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;  // milliseconds of the clock's monotonic time, as GetTickCount gives them
};

// Runs a message on the queue's thread, standing in for the window procedure of its hwnd.
using DispatchHook = std::function<void(const MSG&)>;

// Runs a message posted to a window (hwnd non-null) on the window's thread. Process-wide: the ui
// layer installs one that finds the window by its handle and drops the message when it is gone.
using WindowMessageHandler = void (*)(const MSG&);
// Installs (or, with nullptr, removes) the window-message handler. Thread-safe.
void SetWindowMessageHandler(WindowMessageHandler handler);

// One thread's queue. Retrieval order is the one Windows uses: posted messages first in posting
// order, then WM_QUIT once PostQuit was called, then WM_TIMER of the timer due earliest. Timer
// messages are made when they are retrieved, so a timer fires at most once per retrieval however
// long the queue was not pumped, and a killed timer never fires again.
// Thread-safe: one mutex guards the state. Post may be called from any thread; everything else
// belongs to the owner thread. Hooks run without the mutex held, so a hook may post, set timers
// and pump the queue again (re-entrant pumping).
class MessageQueue {
 public:
  // clock: where timer and message times come from (kept by reference). The thread queues, which
  // outlive any one machine of a test thread, take CurrentMachineClock().
  explicit MessageQueue(Clock& clock, DWORD thread_id = 0);
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  DWORD thread_id() const { return m_thread_id; }

  // Appends a message with a null hwnd. Thread-safe; wakes a waiting GetMessage.
  void Post(UINT message, WPARAM wparam, LPARAM lparam);
  // Appends a message for a window of this thread (PostMessage). Thread-safe.
  void Post(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  // Drops the posted messages for hwnd that are still waiting (its window was destroyed: a later
  // window at the same address must not receive them). Thread-safe.
  void RemoveWindowMessages(HWND hwnd);
  // Makes WM_QUIT (wParam = exit_code) retrievable once the posted messages are gone
  // (PostQuitMessage). Retrieving it with PM_REMOVE clears the request.
  void PostQuit(int exit_code);

  // Thread timers (SetTimer with a null window): when id names a live timer, that timer restarts
  // with the new period; otherwise a new timer is made with a fresh nonzero id. Periods below
  // USER_TIMER_MINIMUM are raised to it. Returns the timer's id.
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse_milliseconds);
  // Stops a timer; FALSE when id names no live timer.
  BOOL KillTimer(UINT_PTR id);
  // Window timers: a window's timer keeps the caller's id (a live one of that window restarts)
  // and fires as WM_TIMER with hwnd set and wParam = id. Returns id, or 1 for id 0, as Windows
  // answers nonzero.
  UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_milliseconds);
  BOOL KillTimer(HWND hwnd, UINT_PTR id);
  // Stops every timer of the window (it was destroyed).
  void KillWindowTimers(HWND hwnd);

  // PeekMessage: TRUE with *msg filled when a message is ready. PM_REMOVE takes it (a WM_TIMER
  // taken restarts its timer's period from now); PM_NOREMOVE leaves everything as it was.
  BOOL Peek(MSG* msg, UINT remove);
  // GetMessage: waits until a message is ready and takes it; FALSE for WM_QUIT, TRUE otherwise.
  // The wait for a due timer goes through the clock, so a fake clock finishes it at once.
  BOOL Get(MSG* msg);
  enum class GetResult { Message, Quit, TimedOut };
  // Get that gives up when the clock's monotonic time reaches deadline_micros with nothing ready
  // (the wait goes through the clock, so a fake clock reaches it at once).
  GetResult GetUntil(MSG* msg, std::int64_t deadline_micros);
  // The monotonic time of the queue's clock, in microseconds (deadlines of GetUntil).
  std::int64_t NowMicros();
  // A message with a window goes to the window-message handler (dropped when none is
  // installed). Otherwise runs the hook registered for msg.message, if any; messages without a
  // hook are dropped, as a window procedure's default handling would do with a private message.
  void Dispatch(const MSG& msg);

  // Registers (or, with an empty hook, removes) the hook for a message id.
  void SetDispatchHook(UINT message, DispatchHook hook);

  // Takes and dispatches ready messages until none is ready, without waiting; the count
  // dispatched. Stops at WM_QUIT, which stays pending for the loop that owns the thread. Tests
  // drive the queue step by step with it instead of sleeping.
  std::size_t PumpUntilIdle();

 private:
  struct Timer {
    UINT elapse_ms = 0;
    std::int64_t due_micros = 0;
  };
  // A timer is named by its window (null for a thread timer) and its id.
  using TimerKey = std::pair<HWND, UINT_PTR>;

  DWORD TickCount();
  // Starts or restarts a timer; a thread timer whose id names no live one gets a fresh id.
  // Returns the id used.
  UINT_PTR StartTimer(const TimerKey& key, UINT elapse_milliseconds);
  // Requires: m_mutex held. The timer due earliest, or null.
  const std::pair<const TimerKey, Timer>* EarliestTimer() const;
  bool TakeReady(MSG* msg, UINT remove, std::int64_t now);

  Clock& m_clock;
  DWORD m_thread_id;
  std::mutex m_mutex;
  std::condition_variable m_posted;
  std::deque<MSG> m_messages;
  bool m_quit = false;
  int m_exit_code = 0;
  std::map<TimerKey, Timer> m_timers;
  UINT_PTR m_next_timer_id = 1;
  std::map<UINT, DispatchHook> m_hooks;
};

// The calling thread's identifier (GetCurrentThreadId): nonzero, unique among live threads.
DWORD GetCurrentThreadId();

// The calling thread's queue, made on first use and ended with the thread. Its times come from
// the current machine's clock.
MessageQueue& CurrentThreadQueue();

// Windows-shaped calls on the calling thread's queue.
BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove);
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max);
void DispatchMessageA(const MSG* msg);
void PostQuitMessage(int exit_code);
// With a window: the window's timer (the calling thread must be the window's); without: a thread
// timer.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_milliseconds, void* timer_proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// Posts to another thread's queue. FALSE with last error ERROR_INVALID_THREAD_ID when the thread
// has no queue (it never called CurrentThreadQueue, or it has ended). Thread-safe.
BOOL PostThreadMessageA(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam);
// Posts a message for window hwnd to the queue of thread_id (the window's thread), as
// PostThreadMessageA does otherwise. The ui layer's PostMessageA goes through it.
BOOL PostThreadWindowMessage(DWORD thread_id, HWND hwnd, UINT message, WPARAM wparam,
                             LPARAM lparam);
// PostQuit on the queue of thread_id (a quit asked for from another thread, as when a server's
// loop is told to end); FALSE with last error ERROR_INVALID_THREAD_ID when the thread has no
// queue. Thread-safe.
BOOL PostThreadQuitMessage(DWORD thread_id, int exit_code);
// RemoveWindowMessages on the queue of thread_id, if it has one. Thread-safe.
void RemoveThreadWindowMessages(DWORD thread_id, HWND hwnd);

}  // namespace plat
