// Validity-time text split into the fields callers ask for.
#include "foundation/quelvix/cert_time_internal.h"

#include <cstddef>

namespace vexa {
namespace detail {
namespace {

struct TimeParts {
  std::string year;
  std::string month;
  std::string day;
  std::string hour;
  std::string minute;
  std::string second;
  std::string zone_hours;
  std::string zone_minutes;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// False when the text does not hold the fields its kind requires.
bool SplitTime(TimeKind kind, const std::string& text, TimeParts* parts) {
  std::size_t pos = 0;
  auto take_two = [&](std::string* field) {
    if (text.size() - pos < 2) {
      return false;
    }
    *field = text.substr(pos, 2);
    pos += 2;
    return true;
  };

  if (kind == TimeKind::UtcTime) {
    if (text.size() < 2 || !IsDigit(text[0]) || !IsDigit(text[1])) {
      return false;
    }
    const int yy = (text[0] - '0') * 10 + (text[1] - '0');
    parts->year = (yy >= 50 ? "19" : "20") + text.substr(0, 2);
    pos = 2;
  } else if (kind == TimeKind::GeneralizedTime) {
    if (text.size() < 4) {
      return false;
    }
    parts->year = text.substr(0, 4);
    pos = 4;
  }

  if (!take_two(&parts->month) || !take_two(&parts->day) || !take_two(&parts->hour) ||
      !take_two(&parts->minute)) {
    return false;
  }
  if (pos < text.size() && IsDigit(text[pos])) {
    if (!take_two(&parts->second)) {
      return false;
    }
  } else {
    parts->second = "00";
  }

  if (pos < text.size()) {
    const char zone = text[pos];
    if (zone == 'Z') {
      parts->zone_hours = "00";
      parts->zone_minutes = "00";
    } else if (zone == '+' || zone == '-') {
      if (text.size() - pos - 1 != 4) {
        return false;
      }
      parts->zone_hours = text.substr(pos + 1, 2);
      parts->zone_minutes = text.substr(pos + 3, 2);
    }
  }
  return true;
}

}  // namespace

std::string TimeField(TimeKind kind, const std::string& text, const std::string& sub) {
  TimeParts parts;
  if (!SplitTime(kind, text, &parts)) {
    return std::string();
  }
  if (sub == "year" || sub == "y" || sub == "Y") {
    return parts.year;
  }
  if (sub == "month" || sub == "m" || sub == "M") {
    return parts.month;
  }
  if (sub == "day" || sub == "d" || sub == "D") {
    return parts.day;
  }
  if (sub == "hour" || sub == "h") {
    return parts.hour;
  }
  if (sub == "minute" || sub == "min") {
    return parts.minute;
  }
  if (sub == "second" || sub == "sec") {
    return parts.second;
  }
  if (sub == "sloth") {
    return parts.zone_hours;
  }
  if (sub == "slotm") {
    return parts.zone_minutes;
  }
  return parts.year + parts.month + parts.day;
}

}  // namespace detail
}  // namespace vexa
