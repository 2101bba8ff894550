// The lock of a certificate chain: an unnamed, re-entrant mutex with the waits and failures of a
// Windows mutex, and the scoped lock that holds it for one operation.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "platform/kernel/timed_mutex.h"

namespace vexa {

// An unnamed, initially unowned mutex. The owning thread may take it again and must release it
// once per acquisition. Waits are measured on the clock of the machine current at construction,
// which must outlive the object. Failures raise CAppException:
//   "mutex internal error"  Lock on an object that holds no mutex (closed, or never created);
//   "wait time out"         not had within the time-out;
//   "mutex error"           Unlock by a thread that does not hold it;
//   "mutex handle error"    Unlock on an object that holds no mutex.
// An emulated wait on a mutex that exists cannot fail, so Windows' "wait failed" never arises.
// Thread-safe, except that Close must not race with other calls.
class ChainMutex {
 public:
  // Waits for ever (Windows' INFINITE).
  static constexpr std::uint32_t kNoTimeLimit = 0xFFFFFFFFu;

  // Creates the mutex. When it cannot be allocated the object holds none, and LastError() gives
  // the Windows error (8, not enough memory).
  ChainMutex();
  ~ChainMutex();
  ChainMutex(const ChainMutex&) = delete;
  ChainMutex& operator=(const ChainMutex&) = delete;

  // Takes the mutex, waiting at most timeout_ms (kNoTimeLimit: no limit).
  void Lock(std::uint32_t timeout_ms);
  void Unlock();
  // Frees the mutex; later calls see an object without one. Requires: no thread holds it.
  void Close();

  bool IsCreated() const { return m_mutex != nullptr; }
  std::uint32_t LastError() const { return m_last_error; }

 private:
  std::unique_ptr<plat::TimedRecursiveMutex> m_mutex;
  std::uint32_t m_last_error = 0;
  // Written only by the thread that holds the mutex, so another thread reading it never sees
  // its own id there.
  std::atomic<std::thread::id> m_owner{};
  int m_depth = 0;
};

// Holds a ChainMutex for a scope, taken without time limit. Its constructor raises what Lock
// raises; its destructor releases quietly.
class ChainLock {
 public:
  explicit ChainLock(ChainMutex& mutex) : m_mutex(mutex) { m_mutex.Lock(ChainMutex::kNoTimeLimit); }
  ~ChainLock();
  ChainLock(const ChainLock&) = delete;
  ChainLock& operator=(const ChainLock&) = delete;

 private:
  ChainMutex& m_mutex;
};

}  // namespace vexa
