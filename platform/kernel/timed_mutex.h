// A re-entrant mutex whose waits have a time-out measured on the machine's clock, as a Win32
// mutex waited on with WaitForSingleObject: the owning thread may take it again, and must
// release it once per acquisition.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/machine/clock.h"

namespace plat {

class TimedRecursiveMutex {
 public:
  // The clock must outlive the mutex.
  explicit TimedRecursiveMutex(Clock& clock) : m_clock(clock) {}
  TimedRecursiveMutex(const TimedRecursiveMutex&) = delete;
  TimedRecursiveMutex& operator=(const TimedRecursiveMutex&) = delete;

  // Takes the mutex, waiting at most timeout_ms of the clock's time. False on time-out.
  // Thread-safe.
  bool Lock(std::uint32_t timeout_ms);
  // Requires: the calling thread holds the mutex.
  void Unlock();

 private:
  Clock& m_clock;
  std::mutex m_guard;
  std::condition_variable m_released;
  std::thread::id m_owner;
  int m_depth = 0;
};

// Holds a TimedRecursiveMutex for a scope when the lock was taken.
class TimedLockGuard {
 public:
  TimedLockGuard(TimedRecursiveMutex& mutex, std::uint32_t timeout_ms)
      : m_mutex(mutex), m_locked(mutex.Lock(timeout_ms)) {}
  ~TimedLockGuard() {
    if (m_locked) {
      m_mutex.Unlock();
    }
  }
  TimedLockGuard(const TimedLockGuard&) = delete;
  TimedLockGuard& operator=(const TimedLockGuard&) = delete;
  bool locked() const { return m_locked; }

 private:
  TimedRecursiveMutex& m_mutex;
  bool m_locked;
};

}  // namespace plat
