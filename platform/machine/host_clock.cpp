// The host's clock: CLOCK_REALTIME, CLOCK_MONOTONIC and the C library's local time.
#include <time.h>

#include <cerrno>

#include "platform/machine/clock.h"

namespace plat {
namespace {

std::int64_t ReadClock(clockid_t id) {
  struct timespec ts;
  ::clock_gettime(id, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

class HostClock final : public Clock {
 public:
  std::int64_t UtcNowMicros() override { return ReadClock(CLOCK_REALTIME); }
  std::int64_t MonotonicMicros() override { return ReadClock(CLOCK_MONOTONIC); }

  void SleepUntil(std::int64_t deadline) override {
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(deadline / 1000000);
    ts.tv_nsec = static_cast<long>((deadline % 1000000) * 1000);
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
  }

  LocalDateTime ToLocal(std::int64_t utc_micros) override {
    std::int64_t seconds = utc_micros / 1000000;
    std::int64_t micros = utc_micros % 1000000;
    if (micros < 0) {
      micros += 1000000;
      seconds -= 1;
    }
    time_t t = static_cast<time_t>(seconds);
    struct tm tm_local;
    ::localtime_r(&t, &tm_local);
    LocalDateTime local;
    local.year = tm_local.tm_year + 1900;
    local.month = tm_local.tm_mon + 1;
    local.day = tm_local.tm_mday;
    local.hour = tm_local.tm_hour;
    local.minute = tm_local.tm_min;
    local.second = tm_local.tm_sec;
    local.day_of_week = tm_local.tm_wday;
    local.milliseconds = static_cast<int>(micros / 1000);
    return local;
  }
};

}  // namespace

std::unique_ptr<Clock> NewHostClock() { return std::make_unique<HostClock>(); }

}  // namespace plat
