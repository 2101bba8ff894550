/*
 * Keeps the hub alive by counting locks of live objects, each tagged with an era that every
 * shutdown request advances, so older locks are not undone twice. Unlock reaching zero and
 * RequestShutdown both signal a ClockEvent. The monitor thread waits for that signal in hour-long
 * slices, then waits for a quiet period that restarts with each further signal. It calls quit only
 * when the period passes with no zero-reaching release and the count still zero. The destructor
 * sets the stopping flag and signals, so the monitor returns without calling quit.
 */
#include "hub/exe_module.h"

#include <system_error>
#include <utility>

namespace kestrin {
namespace {

// The monitor's wait "without time limit" wakes this often to re-arm its deadline.
constexpr std::int64_t kLongWaitMicros = 3600LL * 1000 * 1000;

}  // namespace

CExeModule::CExeModule(plat::Clock& clock, std::int64_t idle_period_ms, std::function<void()> quit)
    : m_clock(clock),
      m_idle_period_micros(idle_period_ms * 1000),
      m_quit(std::move(quit)),
      m_shutdown_event(clock) {}

CExeModule::~CExeModule() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
  }
  m_shutdown_event.Set();
  if (m_monitor.joinable()) {
    m_monitor.join();
  }
}

LockEra CExeModule::Lock() {
  std::lock_guard<std::mutex> lock(m_mutex);
  ++m_lock_count;
  return m_era;
}

plat::LONG CExeModule::Unlock(LockEra era) {
  bool reached_zero = false;
  plat::LONG left = 0;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A lock from before the last shutdown request is ignored. For example, a lock taken in era 0
    // is followed by RequestShutdown, which makes the era 1; Unlock(0) then changes nothing and
    // returns the current count.
    if (era == m_era && m_lock_count > 0) {
      --m_lock_count;
      reached_zero = m_lock_count == 0;
      if (reached_zero) {
        m_activity = true;
      }
    }
    left = m_lock_count;
  }
  if (reached_zero) {
    m_shutdown_event.Set();
  }
  return left;
}

plat::LONG CExeModule::lock_count() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lock_count;
}

bool CExeModule::StartMonitor() {
  // The pin is taken here rather than on the new thread, so no client can bring the count to
  // zero before the monitor has started.
  Lock();
  try {
    m_monitor = std::thread([this] { IdleMonitorThread(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void CExeModule::RequestShutdown() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_era;
    m_lock_count = 0;
  }
  m_shutdown_event.Set();
}

std::uint64_t CExeModule::monitor_waits() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_monitor_waits;
}

bool CExeModule::WaitForSignal(std::int64_t deadline_micros, bool* signalled) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_monitor_waits;
  }
  *signalled = m_shutdown_event.WaitUntil(deadline_micros);
  std::lock_guard<std::mutex> lock(m_mutex);
  // The wait result is reported through signalled. The return value only says whether the
  // destructor has begun, which ends the monitor.
  return !m_stopping;
}

void CExeModule::IdleMonitorThread() {
  for (;;) {
    if (lock_count() <= 0) {
      break;
    }
    bool signalled = false;
    do {
      // With no deadline wanted, the monitor re-arms an hour-long wait until the event is actually
      // signalled.
      if (!WaitForSignal(m_clock.MonotonicMicros() + kLongWaitMicros, &signalled)) {
        return;
      }
    } while (!signalled);
    // The quiet period: it starts again with every signal.
    do {
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The flag is cleared before each quiet-period wait, so only an Unlock reaching zero
        // during that wait can set it.
        m_activity = false;
      }
      if (!WaitForSignal(m_clock.MonotonicMicros() + m_idle_period_micros, &signalled)) {
        return;
      }
    } while (signalled);
    std::lock_guard<std::mutex> lock(m_mutex);
    // A lock taken and still held during the period keeps the count above zero. In that case the
    // monitor goes back to waiting without calling quit.
    if (!m_activity && m_lock_count == 0) {
      break;
    }
  }
  m_quit();
}

}  // namespace kestrin
