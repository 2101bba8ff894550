// A clock that stands still until the test moves it. SleepUntil advances time to the deadline
// at once, so waits with a time-out finish without real sleeping.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/machine/clock.h"

namespace plat {
namespace testing {

class FakeClock : public Clock {
 public:
  // utc_micros: the starting wall time; local time is UTC plus utc_offset_minutes.
  explicit FakeClock(std::int64_t utc_micros = 1141722302000000,  // 2006-03-07 09:05:02 UTC
                     int utc_offset_minutes = 0)
      : m_utc(utc_micros), m_offset_minutes(utc_offset_minutes) {}

  void SetUtc(std::int64_t utc_micros) { m_utc = utc_micros; }
  void Advance(std::int64_t micros) {
    m_utc += micros;
    m_monotonic += micros;
  }
  void SetOffsetMinutes(int minutes) { m_offset_minutes = minutes; }

  std::int64_t UtcNowMicros() override { return m_utc; }
  std::int64_t MonotonicMicros() override { return m_monotonic; }
  void SleepUntil(std::int64_t deadline) override {
    std::int64_t now = m_monotonic;
    if (deadline > now) {
      Advance(deadline - now);
    }
  }
  LocalDateTime ToLocal(std::int64_t utc_micros) override;

 private:
  std::atomic<std::int64_t> m_utc;
  std::atomic<std::int64_t> m_monotonic{1000000};
  std::atomic<int> m_offset_minutes;
};

}  // namespace testing
}  // namespace plat
