// The framework's date-time value (COleDateTime) and its span: a double counting days since
// 1899-12-30 00:00:00, the time of day as the fraction seconds / 86400. Components that stamp
// tokens compute with this double, and peers see its rounding, so the arithmetic is kept as the
// framework does it rather than done in integers.
#pragma once

#include "platform/machine/clock.h"

namespace plat {

// A length of time in days (negative allowed).
class OleDateTimeSpan {
 public:
  OleDateTimeSpan() = default;
  explicit OleDateTimeSpan(double days) : m_days(days) {}

  double GetTotalDays() const { return m_days; }
  double GetTotalSeconds() const { return m_days * 86400.0; }

  OleDateTimeSpan operator+(OleDateTimeSpan other) const {
    return OleDateTimeSpan(m_days + other.m_days);
  }
  OleDateTimeSpan operator-(OleDateTimeSpan other) const {
    return OleDateTimeSpan(m_days - other.m_days);
  }

 private:
  double m_days = 0.0;
};

class OleDateTime {
 public:
  // 1899-12-30 00:00:00 (the value 0.0).
  OleDateTime() = default;
  explicit OleDateTime(double days) : m_days(days) {}
  // From local date and time; the milliseconds are dropped, as the framework works in whole
  // seconds.
  explicit OleDateTime(const LocalDateTime& local);
  // Years 100-9999, month 1-12, day 1 to the month's last, hour 0-23, minute and second 0-59.
  // Any other field makes the value invalid (valid() false, value 0.0).
  OleDateTime(int year, int month, int day, int hour, int minute, int second);

  // Now, in the current machine's local time, in whole seconds.
  static OleDateTime GetCurrentTime();
  // Now on a given clock, in local time, in whole seconds.
  static OleDateTime Now(Clock& clock);

  bool valid() const { return m_valid; }
  double value() const { return m_days; }

  // The fields, rounded to the nearest second as the framework rounds. -1 when invalid.
  int GetYear() const;
  int GetMonth() const;
  int GetDay() const;
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;

  OleDateTimeSpan operator-(const OleDateTime& other) const {
    return OleDateTimeSpan(m_days - other.m_days);
  }
  OleDateTime operator+(OleDateTimeSpan span) const {
    return OleDateTime(m_days + span.GetTotalDays());
  }
  OleDateTime operator-(OleDateTimeSpan span) const {
    return OleDateTime(m_days - span.GetTotalDays());
  }
  bool operator==(const OleDateTime& other) const { return m_days == other.m_days; }
  bool operator<(const OleDateTime& other) const { return m_days < other.m_days; }

 private:
  // The fields of the value; false when it is invalid or out of the years 100-9999.
  bool Split(LocalDateTime& fields) const;

  double m_days = 0.0;
  bool m_valid = true;
};

}  // namespace plat
