// ServerClock gives the time stamps of login tokens and signatures and the dates that certificate
// import and display compare with. Its milliseconds count local time as if it were UTC, through
// the framework's date double; servers that check tokens were written against exactly these
// values, so the arithmetic stays as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/kernel/ole_date_time.h"

namespace vexa {

// Reads the current machine's clock. Holds an adjustment that is zero and switched off; nothing
// in the system changes it, so the clock gives the machine's local time.
class ServerClock {
 public:
  ServerClock() = default;

  // Milliseconds from 1970-01-01 00:00:00 to now, both taken as local time: the span in days (a
  // double) times 86,400,000, truncated toward zero. A whole number of seconds times 1000, or a
  // few milliseconds below it where the double arithmetic leaves it short.
  std::int64_t GetTimeMillis() const;
  // Now, local time in whole seconds, with the adjustment when it is on.
  plat::OleDateTime GetNow() const;

  // pattern with the fields of t put in, each at its first occurrence only: "yyyy" the year's
  // four digits (only when "yyyy" does not occur, "yy" its last two), then "mm" month, "dd" day,
  // "hh" hour (0-23), "nn" minute, "ss" second, each two digits. Every other character stays.
  // Years below 1000 are written with leading zeros, so the text is exactly as long as pattern.
  static std::string FormatTime(const plat::OleDateTime& t, const std::string& pattern);
  // The same into out (out_size bytes). False, with "" in out when out_size > 0, when the text
  // and its NUL do not fit.
  static bool FormatTime(char* out, std::size_t out_size, const plat::OleDateTime& t,
                         const char* pattern);
  // FormatTime(out, out_size, GetNow(), pattern).
  bool FormatNow(char* out, std::size_t out_size, const char* pattern) const;

 private:
  plat::OleDateTimeSpan m_adjustment;
  bool m_adjustment_on = false;
};

}  // namespace vexa
