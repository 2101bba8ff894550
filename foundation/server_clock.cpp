#include "foundation/server_clock.h"

#include <cstdio>
#include <cstring>

namespace vexa {
namespace {

constexpr double kMillisecondsPerDay = 86400000.0;

std::string TwoDigits(int value) {
  char text[16];
  std::snprintf(text, sizeof(text), "%02d", value);
  return text;
}

void ReplaceFirst(std::string& text, const char* field, const std::string& value) {
  std::size_t at = text.find(field);
  if (at != std::string::npos) {
    text.replace(at, std::strlen(field), value);
  }
}

}  // namespace

plat::OleDateTime ServerClock::GetNow() const {
  plat::OleDateTime now = plat::OleDateTime::GetCurrentTime();
  return m_adjustment_on ? now + m_adjustment : now;
}

std::int64_t ServerClock::GetTimeMillis() const {
  plat::OleDateTimeSpan since_1970 = GetNow() - plat::OleDateTime(1970, 1, 1, 0, 0, 0);
  return static_cast<std::int64_t>(since_1970.GetTotalDays() * kMillisecondsPerDay);
}

std::string ServerClock::FormatTime(const plat::OleDateTime& t, const std::string& pattern) {
  char year[16];
  std::snprintf(year, sizeof(year), "%04d", t.GetYear());
  std::string text = pattern;
  if (text.find("yyyy") != std::string::npos) {
    ReplaceFirst(text, "yyyy", year);
  } else {
    ReplaceFirst(text, "yy", std::string(year + 2, 2));
  }
  ReplaceFirst(text, "mm", TwoDigits(t.GetMonth()));
  ReplaceFirst(text, "dd", TwoDigits(t.GetDay()));
  ReplaceFirst(text, "hh", TwoDigits(t.GetHour()));
  ReplaceFirst(text, "nn", TwoDigits(t.GetMinute()));
  ReplaceFirst(text, "ss", TwoDigits(t.GetSecond()));
  return text;
}

bool ServerClock::FormatTime(char* out, std::size_t out_size, const plat::OleDateTime& t,
                             const char* pattern) {
  if (out == nullptr || out_size == 0) {
    return false;
  }
  std::string text = FormatTime(t, pattern != nullptr ? pattern : "");
  if (text.size() >= out_size) {
    out[0] = '\0';
    return false;
  }
  std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

bool ServerClock::FormatNow(char* out, std::size_t out_size, const char* pattern) const {
  return FormatTime(out, out_size, GetNow(), pattern);
}

}  // namespace vexa
