#include "platform/kernel/timed_mutex.h"

#include <chrono>

namespace plat {

bool TimedRecursiveMutex::Lock(std::uint32_t timeout_ms) {
  std::unique_lock<std::mutex> guard(m_guard);
  std::thread::id self = std::this_thread::get_id();
  if (m_depth > 0 && m_owner == self) {
    ++m_depth;
    return true;
  }
  const std::int64_t deadline =
      m_clock.MonotonicMicros() + static_cast<std::int64_t>(timeout_ms) * 1000;
  while (m_depth > 0) {
    std::int64_t left = deadline - m_clock.MonotonicMicros();
    if (left <= 0) {
      return false;
    }
    // The clock may be a test's fake that moves without real time passing, so the wait wakes
    // now and then to look at it again.
    m_released.wait_for(guard, std::chrono::microseconds(left < 10000 ? left : 10000));
  }
  m_owner = self;
  m_depth = 1;
  return true;
}

void TimedRecursiveMutex::Unlock() {
  std::lock_guard<std::mutex> guard(m_guard);
  if (m_depth > 0 && m_owner == std::this_thread::get_id() && --m_depth == 0) {
    m_owner = std::thread::id();
    m_released.notify_one();
  }
}

}  // namespace plat
