// Cookie dates as servers spell them, against instants computed with Python's calendar.timegm.
#include "platform/inet/cookie_date.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

TEST(CookieDateTest, ReadsTheSpellingsServersSend) {
  struct Case {
    const char* text;
    std::int64_t seconds;
  } cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},       // RFC 1123
      {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777},      // the old Netscape form
      {"Sun Nov  6 08:49:37 1994", 784111777},            // asctime
      {"sun, 06-nov-1994 08:49:37 UTC+8", 784111777},     // zone names are not applied
      {"Wed, 09 Jun 2021 10:18:14 GMT", 1623233894},
      {"6 Nov 69 00:00:00", 3150921600},                  // two-digit years below 70: 20xx
      {"6 Nov 70 00:00:00", 26697600},                    // 70 and above: 19xx
      {"Fri, 29 Feb 2008 12:00:00 GMT", 1204286400},
      {"Mon, 01 Jan 1601 00:00:00 GMT", -11644473600},
      {"Fri, 31 Dec 9999 23:59:59 GMT", 253402300799},
  };
  for (const Case& c : cases) {
    std::int64_t seconds = 0;
    EXPECT_TRUE(ParseCookieDate(c.text, &seconds)) << c.text;
    EXPECT_EQ(c.seconds, seconds) << c.text;
  }
}

TEST(CookieDateTest, RefusesIncompleteOrImpossibleDates) {
  const char* const cases[] = {
      "",
      "Sun, 06 Nov 1994",               // no time
      "08:49:37 1994 Nov",              // no day of month
      "Sun, 06 Foo 1994 08:49:37 GMT",  // no month
      "Sun, 06 Nov 08:49:37 GMT",       // no year
      "Sun, 06 Nov 1994 24:00:00 GMT",
      "Sun, 06 Nov 1994 08:60:00 GMT",
      "Thu, 29 Feb 2007 12:00:00 GMT",  // not a leap year
      "Tue, 31 Apr 2007 12:00:00 GMT",
      "Sat, 31 Dec 1600 23:59:59 GMT",
      "Sun, 006 Nov 1994 08:49:37 GMT",  // three digits are no day
  };
  for (const char* text : cases) {
    std::int64_t seconds = 42;
    EXPECT_FALSE(ParseCookieDate(text, &seconds)) << text;
    EXPECT_EQ(42, seconds) << text;
  }
}

}  // namespace
}  // namespace plat
