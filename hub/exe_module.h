// CExeModule: the stay-alive policy of the hub. The lock count counts live objects of both
// classes and class-factory locks, plus one pin that the idle monitor adds at once, so the hub
// does not end when its last client leaves. Only the shutdown request (from ExitKestrin) drops
// the pin; the monitor then ends the server after a quiet period in which no release brought
// the count to zero.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "hub/clock_event.h"
#include "platform/base/win_types.h"
#include "platform/machine/clock.h"

namespace kestrin {

// Which shutdown request a lock was taken after; see CExeModule::Unlock.
using LockEra = std::uint64_t;

// Lock, Unlock and RequestShutdown are thread-safe (one mutex over the count, the era and the
// activity flag). The monitor thread runs from StartMonitor until the destructor.
class CExeModule {
 public:
  // quit: asks the main thread's message loop to end (called on the monitor thread, once).
  // idle_period_ms: the quiet period after the last signal (5000 in production).
  CExeModule(plat::Clock& clock, std::int64_t idle_period_ms, std::function<void()> quit);
  CExeModule(const CExeModule&) = delete;
  CExeModule& operator=(const CExeModule&) = delete;
  // Stops the monitor (without asking the loop to quit) and waits for it.
  ~CExeModule();

  // One more lock; the era to hand back to Unlock.
  LockEra Lock();
  // Undoes one Lock of era and returns the count left. Bringing the count to zero sets the
  // activity flag and signals the shutdown event. A lock taken before the last shutdown request
  // was dropped by it and is not undone again, and the count never falls below zero: so an
  // object created after ExitKestrin keeps the hub until that object goes.
  plat::LONG Unlock(LockEra era);
  plat::LONG lock_count() const;

  // Pins the count with one lock and starts IdleMonitorThread; false when the thread cannot be
  // made (the server then never ends by itself). Call once.
  bool StartMonitor();
  // The shutdown request: every lock so far is dropped (count 0) and the event is signalled.
  void RequestShutdown();

  // The waits on the shutdown event the monitor has begun, for tests that follow its progress.
  std::uint64_t monitor_waits() const;

 private:
  void IdleMonitorThread();
  // Waits for the event for the monitor; false when the module is being destroyed.
  bool WaitForSignal(std::int64_t deadline_micros, bool* signalled);

  plat::Clock& m_clock;
  const std::int64_t m_idle_period_micros;
  std::function<void()> m_quit;
  mutable std::mutex m_mutex;
  plat::LONG m_lock_count = 0;
  LockEra m_era = 0;
  bool m_activity = false;
  bool m_stopping = false;
  std::uint64_t m_monitor_waits = 0;
  ClockEvent m_shutdown_event;
  std::thread m_monitor;
};

}  // namespace kestrin
