// An unnamed auto-reset event whose waits end at a deadline on the clock service, so that a
// test on a fake clock moves time on instead of sleeping. Set and Wait from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/machine/clock.h"

namespace kestrin {

class ClockEvent {
 public:
  // The clock must outlive the event.
  explicit ClockEvent(plat::Clock& clock) : m_clock(clock) {}
  ClockEvent(const ClockEvent&) = delete;
  ClockEvent& operator=(const ClockEvent&) = delete;

  // Signals the event; one waiter (now or later) takes the signal.
  void Set();
  // Waits until the event is signalled (true, and the signal is taken) or the clock reaches
  // monotonic_deadline_micros (false).
  bool WaitUntil(std::int64_t monotonic_deadline_micros);

 private:
  plat::Clock& m_clock;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_signalled = false;
};

}  // namespace kestrin
