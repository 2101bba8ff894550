#include "platform/testing/fake_clock.h"

namespace plat {
namespace testing {

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  // H. Hinnant's civil_from_days.
  z += 719468;
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  std::int64_t doe = z - era * 146097;
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t y = yoe + era * 400;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2 ? 1 : 0));
}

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
