#include "platform/kernel/ole_date_time.h"

#include <cmath>
#include <cstdint>

#include "platform/kernel/civil_date.h"
#include "platform/machine/machine.h"

namespace plat {
namespace {

// Days from 1970-01-01 to 1899-12-30 0:00, the zero of the framework's value.
constexpr std::int64_t kEpochOffsetDays = 25569;
constexpr double kHalfSecondDays = 0.5 / 86400.0;
// The framework's range: 0100-01-01 to 9999-12-31 23:59:59.
constexpr double kMinDays = -657434.0;
constexpr double kMaxDays = 2958465.99999;

}  // namespace

OleDateTime::OleDateTime(const LocalDateTime& local)
    : OleDateTime(local.year, local.month, local.day, local.hour, local.minute, local.second) {}

OleDateTime::OleDateTime(int year, int month, int day, int hour, int minute, int second) {
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59) {
    m_valid = false;
    return;
  }
  double date = static_cast<double>(DaysFromCivil(year, month, day) + kEpochOffsetDays);
  double time = (hour * 3600 + minute * 60 + second) / 86400.0;
  // Before the zero day the fraction still counts forward in the day, away from zero.
  m_days = date >= 0.0 ? date + time : date - time;
}

OleDateTime OleDateTime::GetCurrentTime() { return Now(CurrentMachine().clock()); }

OleDateTime OleDateTime::Now(Clock& clock) { return OleDateTime(clock.LocalNow()); }

bool OleDateTime::Split(LocalDateTime& fields) const {
  if (!m_valid || !(m_days >= kMinDays && m_days <= kMaxDays)) {
    return false;
  }
  double rounded = m_days + (m_days > 0.0 ? kHalfSecondDays : -kHalfSecondDays);
  double whole_days = std::trunc(rounded);
  double fraction = std::fabs(rounded - whole_days);
  auto seconds_in_day = static_cast<int>(fraction * 86400.0);
  CivilFromDays(static_cast<std::int64_t>(whole_days) - kEpochOffsetDays, fields.year,
                fields.month, fields.day);
  fields.hour = seconds_in_day / 3600;
  fields.minute = seconds_in_day / 60 % 60;
  fields.second = seconds_in_day % 60;
  return true;
}

int OleDateTime::GetYear() const {
  LocalDateTime f;
  return Split(f) ? f.year : -1;
}
int OleDateTime::GetMonth() const {
  LocalDateTime f;
  return Split(f) ? f.month : -1;
}
int OleDateTime::GetDay() const {
  LocalDateTime f;
  return Split(f) ? f.day : -1;
}
int OleDateTime::GetHour() const {
  LocalDateTime f;
  return Split(f) ? f.hour : -1;
}
int OleDateTime::GetMinute() const {
  LocalDateTime f;
  return Split(f) ? f.minute : -1;
}
int OleDateTime::GetSecond() const {
  LocalDateTime f;
  return Split(f) ? f.second : -1;
}

}  // namespace plat
