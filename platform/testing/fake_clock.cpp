#include "platform/testing/fake_clock.h"

#include "platform/kernel/civil_date.h"

namespace plat {
namespace testing {

LocalDateTime FakeClock::ToLocal(std::int64_t utc_micros) {
  std::int64_t micros = utc_micros + static_cast<std::int64_t>(m_offset_minutes) * 60000000;
  std::int64_t seconds = micros >= 0 ? micros / 1000000 : (micros - 999999) / 1000000;
  std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  std::int64_t in_day = seconds - days * 86400;
  LocalDateTime local;
  CivilFromDays(days, local.year, local.month, local.day);
  local.hour = static_cast<int>(in_day / 3600);
  local.minute = static_cast<int>(in_day / 60 % 60);
  local.second = static_cast<int>(in_day % 60);
  local.day_of_week = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  local.milliseconds = static_cast<int>((micros - seconds * 1000000) / 1000);
  return local;
}

}  // namespace testing
}  // namespace plat
