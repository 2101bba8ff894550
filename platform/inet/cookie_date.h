// The dates of cookies: the expires= attribute of Set-Cookie in any of the spellings servers
// send (RFC 1123, the old Netscape "DD-Mon-YY", asctime), read with the tolerant algorithm of
// RFC 6265, section 5.1.1, so that a date a browser accepts is accepted here too.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

// Reads text as a cookie date. On success *unix_seconds holds the instant (seconds since
// 1970-01-01 00:00:00 UTC; the date is always UTC, whatever zone name follows it) and the result
// is true. A text without a time, day, month or year, or with one out of range (a day that the
// month does not have, a year before 1601, 24:00:00), gives false and leaves *unix_seconds alone.
// Two-digit years 70-99 are 19xx, 00-69 are 20xx.
bool ParseCookieDate(const std::string& text, std::int64_t* unix_seconds);

}  // namespace plat
