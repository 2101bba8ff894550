// Tests of the validity-time fields over the raw texts a certificate can hold, including texts
// that OpenSSL's decoder accepts although they are too short or badly zoned.
#include "foundation/quelvix/cert_time_internal.h"

#include <gtest/gtest.h>

namespace vexa {
namespace detail {
namespace {

struct Case {
  TimeKind kind;
  const char* text;
  const char* sub;
  const char* expected;
};

TEST(CertTimeTest, SplitsTheTimeTextAsWritten) {
  const TimeKind utc = TimeKind::UtcTime;
  const TimeKind general = TimeKind::GeneralizedTime;
  const Case cases[] = {
      {utc, "201231235959Z", "year", "2020"},
      {utc, "201231235959Z", "y", "2020"},
      {utc, "201231235959Z", "Y", "2020"},
      {utc, "201231235959Z", "month", "12"},
      {utc, "201231235959Z", "M", "12"},
      {utc, "201231235959Z", "day", "31"},
      {utc, "201231235959Z", "d", "31"},
      {utc, "201231235959Z", "hour", "23"},
      {utc, "201231235959Z", "h", "23"},
      {utc, "201231235959Z", "minute", "59"},
      {utc, "201231235959Z", "min", "59"},
      {utc, "201231235959Z", "second", "59"},
      {utc, "201231235959Z", "sec", "59"},
      {utc, "201231235959Z", "sloth", "00"},
      {utc, "201231235959Z", "slotm", "00"},
      {utc, "201231235959Z", "", "20201231"},
      {utc, "201231235959Z", "H", "20201231"},  // sub-fields are compared exactly
      {utc, "201231235959Z", "Policy", "20201231"},
      // RFC 5280, 4.1.2.5.1: 50-99 are 19xx, 00-49 are 20xx.
      {utc, "991231235959Z", "year", "1999"},
      {utc, "500101000000Z", "year", "1950"},
      {utc, "491231235959Z", "year", "2049"},
      {utc, "481231235959Z", "year", "2048"},
      {utc, "000101000000Z", "", "20000101"},
      {general, "20550101120000Z", "year", "2055"},
      {general, "20550101120000Z", "month", "01"},
      {general, "20550101120000Z", "day", "01"},
      {general, "20550101120000Z", "hour", "12"},
      {general, "20550101120000Z", "", "20550101"},
      {general, "20550101120000.5Z", "second", "00"},
      {general, "20550101120000.5Z", "sloth", ""},  // a fraction leaves the zone unread
      // Seconds are optional; the zone may be an offset whose sign is not reported.
      {utc, "2012312359Z", "second", "00"},
      {utc, "2012312359Z", "sloth", "00"},
      {utc, "2012312359+0800", "sloth", "08"},
      {utc, "2012312359+0800", "slotm", "00"},
      {utc, "2012312359-0530", "sloth", "05"},
      {utc, "2012312359-0530", "slotm", "30"},
      {utc, "2012312359", "sloth", ""},  // no zone at all
      {utc, "2012312359", "year", "2020"},
      {utc, "2012312359X", "slotm", ""},
      // A malformed offset empties every sub-field.
      {utc, "2012312359+08", "year", ""},
      {utc, "2012312359+08", "", ""},
      {utc, "2012312359+08000", "sloth", ""},
      {utc, "201231235959+", "month", ""},
      // Too short for its fields: every sub-field is empty, nothing is read past the end.
      {utc, "2012", "year", ""},
      {utc, "2012", "", ""},
      {utc, "20123123595", "second", ""},
      {utc, "", "", ""},
      {utc, "2", "year", ""},
      {general, "205", "year", ""},
      {general, "20550101", "day", ""},
      {utc, "ab1231235959Z", "year", ""},  // a year that is not a number
      // A time of another type has no year.
      {TimeKind::Other, "1231235959Z", "month", "12"},
      {TimeKind::Other, "1231235959Z", "year", ""},
      {TimeKind::Other, "1231235959Z", "", "1231"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, TimeField(c.kind, c.text, c.sub)) << c.text << " / " << c.sub;
  }
}

}  // namespace
}  // namespace detail
}  // namespace vexa
