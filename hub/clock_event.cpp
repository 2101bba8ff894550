#include "hub/clock_event.h"

#include <chrono>

namespace kestrin {

void ClockEvent::Set() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_signalled = true;
  m_changed.notify_all();
}

bool ClockEvent::WaitUntil(std::int64_t monotonic_deadline_micros) {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    if (m_signalled) {
      m_signalled = false;
      return true;
    }
    const std::int64_t left = monotonic_deadline_micros - m_clock.MonotonicMicros();
    if (left <= 0) {
      return false;
    }
    // A fake clock moves without real time passing, so the wait wakes now and then to look.
    m_changed.wait_for(lock, std::chrono::microseconds(left < 10000 ? left : 10000));
  }
}

}  // namespace kestrin
