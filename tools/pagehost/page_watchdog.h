// The page's deadline kept from outside the script engine. The engine checks its time limit only
// where it interrupts itself, which a regular expression that backtracks or a long built-in never
// does; a thread of its own ends the whole process at the deadline instead.
//
// Ending a process stops every thread at an arbitrary instruction, so it is done only while the
// page's thread runs script, whose state lives in this process alone. While that thread is inside
// a native call (a control's method, a message box, loading a control), the end waits until the
// call returns, so a control is not cut off half-way through what it writes onto the machine; a
// call that outlasts the grace is ended all the same. The end is _exit: nothing of this process
// (static destructors, stdio buffers, the engine) runs after the deadline. A page that goes over
// its memory cap is ended the same way, since the engine, too, checks that only where it
// interrupts itself.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace pagehost {

class PageWatchdog {
 public:
  // Exit statuses of a process ended for its page (documented in the README).
  static constexpr int kExitTimeLimit = 3;
  static constexpr int kExitMemoryCap = 4;
  // How long past the deadline a running native call may still take before the end.
  static constexpr std::int64_t kNativeCallGraceMs = 10000;

  PageWatchdog();
  // Stops the thread; the process goes on.
  ~PageWatchdog();
  PageWatchdog(const PageWatchdog&) = delete;
  PageWatchdog& operator=(const PageWatchdog&) = delete;

  // Starts the deadline of one page (page: its address as reports show it), time_limit_ms from
  // now. A page armed before is replaced.
  void Arm(const std::string& page, std::int64_t time_limit_ms);
  // The page is over: its deadline no longer ends anything.
  void Disarm();
  // Ends the armed page now as at its deadline, but with reason ("it went over ...") and
  // exit_status. Nothing when no page is armed.
  void EndPage(const std::string& reason, int exit_status);
  // Called by the page's thread only: whether it now runs script (true) or native code (false).
  // Returns what it ran before, for the caller to put back. Past the deadline, a thread that goes
  // back to script does not get there: the process ends first.
  bool SetInScript(bool in_script);

 private:
  void Watch();
  // Requires (both): m_mutex held.
  void SetReason(const std::string& reason, int exit_status);
  [[noreturn]] void End(bool in_native_call);

  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_stopping = false;
  bool m_armed = false;
  bool m_in_script = false;
  std::int64_t m_deadline_micros = 0;  // steady clock
  std::string m_page;
  std::string m_message;
  std::string m_message_in_native_call;
  int m_exit_status = kExitTimeLimit;
  std::thread m_thread;
};

// Marks a stretch of the page's thread as script or native code for the watchdog (none: nothing).
class InScriptScope {
 public:
  InScriptScope(PageWatchdog* watchdog, bool in_script)
      : m_watchdog(watchdog), m_before(watchdog != nullptr && watchdog->SetInScript(in_script)) {}
  ~InScriptScope() {
    if (m_watchdog != nullptr) {
      (void)m_watchdog->SetInScript(m_before);
    }
  }
  InScriptScope(const InScriptScope&) = delete;
  InScriptScope& operator=(const InScriptScope&) = delete;

 private:
  PageWatchdog* m_watchdog;
  bool m_before;
};

}  // namespace pagehost
