// RFC 6265, 5.1.1: the date is cut into tokens at delimiters, and the first token of each shape
// (time, day of month, month, year) is taken, in that order of trial for every token.
#include "platform/inet/cookie_date.h"

#include <cctype>
#include <vector>

#include "platform/kernel/civil_date.h"

namespace plat {
namespace {

// Tab and the printable runs space to '/', ';' to '@', '[' to '`' and '{' to '~' split tokens.
// Digits, letters, ':' and bytes above 0x7E stay inside a token, so ':' keeps "08:49:37" whole
// while '-' and ',' cut "06-Nov-94," into "06", "Nov" and "94".
bool IsDelimiter(unsigned char c) {
  return c == 0x09 || (c >= 0x20 && c <= 0x2F) || (c >= 0x3B && c <= 0x40) ||
         (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads min_digits..max_digits digits at *pos; what follows must not be another digit.
bool ReadNumber(const std::string& token, std::size_t* pos, std::size_t min_digits,
                std::size_t max_digits, int* value) {
  std::size_t start = *pos;
  int number = 0;
  // The loop stops after max_digits, and the check below then refuses a further digit. For "006"
  // with max 2 it reads "00", sees '6' and fails, so an over-long number is never cut short and
  // accepted.
  while (*pos < token.size() && IsDigit(token[*pos]) && *pos - start < max_digits) {
    number = number * 10 + (token[*pos] - '0');
    ++*pos;
  }
  std::size_t count = *pos - start;
  if (count < min_digits || (*pos < token.size() && IsDigit(token[*pos]))) {
    return false;
  }
  *value = number;
  return true;
}

// time = 1*2DIGIT ":" 1*2DIGIT ":" 1*2DIGIT ( non-digit *OCTET )
bool ReadTime(const std::string& token, int* hour, int* minute, int* second) {
  std::size_t pos = 0;
  // "08:49:37" gives 8, 49 and 37. Each part may have one or two digits, so "8:9:7" is read too.
  if (!ReadNumber(token, &pos, 1, 2, hour) || pos >= token.size() || token[pos] != ':') {
    return false;
  }
  ++pos;
  if (!ReadNumber(token, &pos, 1, 2, minute) || pos >= token.size() || token[pos] != ':') {
    return false;
  }
  ++pos;
  // Anything that is not a digit may follow the seconds, so "08:49:37Z" is still a time.
  return ReadNumber(token, &pos, 1, 2, second);
}

// A number of min..max digits at the token's start, followed by nothing or a non-digit.
bool ReadLeadingNumber(const std::string& token, std::size_t min_digits, std::size_t max_digits,
                       int* value) {
  std::size_t pos = 0;
  return ReadNumber(token, &pos, min_digits, max_digits, value);
}

// Only the first three letters count, in any case, so "November" and "NOV" both give 11. "Sun"
// matches no month.
bool ReadMonth(const std::string& token, int* month) {
  static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
  if (token.size() < 3) {
    return false;
  }
  std::string prefix;
  for (std::size_t i = 0; i < 3; ++i) {
    prefix += static_cast<char>(std::tolower(static_cast<unsigned char>(token[i])));
  }
  for (int i = 0; i < 12; ++i) {
    if (prefix == kMonths[i]) {
      *month = i + 1;
      return true;
    }
  }
  return false;
}

}  // namespace

bool ParseCookieDate(const std::string& text, std::int64_t* unix_seconds) {
  std::vector<std::string> tokens;
  std::string token;
  for (char c : text) {
    if (IsDelimiter(static_cast<unsigned char>(c))) {
      if (!token.empty()) {
        tokens.push_back(token);
        token.clear();
      }
    } else {
      token += c;
    }
  }
  if (!token.empty()) {
    tokens.push_back(token);
  }

  bool found_time = false;
  bool found_day = false;
  bool found_month = false;
  bool found_year = false;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int day = 0;
  int month = 0;
  int year = 0;
  // Each token fills the first empty slot it fits, in the order time, day, month, year. In "Sun,
  // 06 Nov 1994 08:49:37 GMT", "06" becomes the day. "1994" fails as a day because a third digit
  // follows "19", so it becomes the year. Once the day is set, a later two-digit token such as
  // "69" can only be the year.
  for (const std::string& t : tokens) {
    if (!found_time && ReadTime(t, &hour, &minute, &second)) {
      found_time = true;
    } else if (!found_day && ReadLeadingNumber(t, 1, 2, &day)) {
      found_day = true;
    } else if (!found_month && ReadMonth(t, &month)) {
      found_month = true;
    } else if (!found_year && ReadLeadingNumber(t, 2, 4, &year)) {
      found_year = true;
    }
  }
  if (!found_time || !found_day || !found_month || !found_year) {
    return false;
  }
  // 94 becomes 1994 and 69 becomes 2069. A three-digit year such as 100 stays as it is and fails
  // the 1601 test below.
  if (year >= 70 && year <= 99) {
    year += 1900;
  } else if (year >= 0 && year <= 69) {
    year += 2000;
  }
  // This runs after the year is widened, because DaysInMonth needs the full year: 29 Feb is
  // refused in 2007. ReadMonth already keeps month within 1..12.
  if (year < 1601 || hour > 23 || minute > 59 || second > 59 || day < 1 ||
      day > DaysInMonth(year, month)) {
    return false;
  }
  *unix_seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  return true;
}

}  // namespace plat
