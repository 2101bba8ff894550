// The clock service: UTC wall time, monotonic ticks and waits with a deadline. Timers, lock
// time-outs and every wait take their time from here, so a test advances a fake clock instead of
// sleeping.
#pragma once

#include <cstdint>
#include <memory>

namespace plat {

// Broken-down local time, as the C library's localtime gives it (month 1-12, day 1-31).
struct LocalDateTime {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int day_of_week = 4;  // 0 = Sunday
  int milliseconds = 0;
};

class Clock {
 public:
  Clock() = default;
  Clock(const Clock&) = delete;
  Clock& operator=(const Clock&) = delete;
  virtual ~Clock() = default;

  // Microseconds since 1970-01-01 00:00:00 UTC. Thread-safe.
  virtual std::int64_t UtcNowMicros() = 0;
  // Monotonic microseconds from an arbitrary origin; never goes back. Thread-safe.
  virtual std::int64_t MonotonicMicros() = 0;
  // Blocks the calling thread until MonotonicMicros() >= deadline. A fake clock returns when the
  // test has advanced it that far.
  virtual void SleepUntil(std::int64_t monotonic_deadline_micros) = 0;
  // The local time of a UTC instant, in the machine's time zone. This is the one place where
  // local time is derived from UTC.
  virtual LocalDateTime ToLocal(std::int64_t utc_micros) = 0;

  LocalDateTime LocalNow() { return ToLocal(UtcNowMicros()); }
};

// The host clock (clock_gettime, localtime_r with the process's TZ).
std::unique_ptr<Clock> NewHostClock();

class ForwardingClock : public Clock {
 public:
  explicit ForwardingClock(Clock& target) : m_target(target) {}
  std::int64_t UtcNowMicros() override { return m_target.UtcNowMicros(); }
  std::int64_t MonotonicMicros() override { return m_target.MonotonicMicros(); }
  void SleepUntil(std::int64_t deadline) override { m_target.SleepUntil(deadline); }
  LocalDateTime ToLocal(std::int64_t utc_micros) override { return m_target.ToLocal(utc_micros); }

 private:
  Clock& m_target;
};

}  // namespace plat
