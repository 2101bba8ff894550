#include "foundation/server_clock.h"

#include <gtest/gtest.h>

#include "platform/testing/fake_clock.h"
#include "platform/testing/temp_machine.h"

namespace vexa {
namespace {

using plat::testing::FakeClock;
using plat::testing::TempMachine;

constexpr std::int64_t kSecond = 1000000;

// A machine whose clock the test sets.
class ServerClockTest : public ::testing::Test {
 protected:
  ServerClockTest() : m_temp(Services()) {}

  plat::MachineServices Services() {
    plat::MachineServices services;
    services.clock = &m_clock;
    return services;
  }

  void SetUtc(std::int64_t utc_micros, int offset_minutes) {
    m_clock.SetUtc(utc_micros);
    m_clock.SetOffsetMinutes(offset_minutes);
  }

  FakeClock m_clock;
  TempMachine m_temp;
  ServerClock m_server_clock;
};

TEST_F(ServerClockTest, MillisecondsCountLocalTimeAsIfItWereUtc) {
  struct Case {
    const char* what;
    std::int64_t utc_micros;
    int offset_minutes;
    std::int64_t millis;  // the exact value; the result may fall a few ms short of it
  } cases[] = {
      {"1970-01-02 00:00:01 local, at UTC", 86401 * kSecond, 0, 86401000},
      {"1970-01-02 00:00:01 local, at UTC+8", (86401 - 8 * 3600) * kSecond, 8 * 60, 86401000},
      {"milliseconds of the clock are dropped", 86401 * kSecond + 999999, 0, 86401000},
      {"2006-03-07 09:05:02 UTC seen at UTC+8", 1141722302 * kSecond, 8 * 60,
       (1141722302 + 8 * 3600) * std::int64_t{1000}},
  };
  for (const Case& c : cases) {
    SetUtc(c.utc_micros, c.offset_minutes);
    std::int64_t millis = m_server_clock.GetTimeMillis();
    EXPECT_LE(millis, c.millis) << c.what;
    EXPECT_GE(millis, c.millis - 5) << c.what;
  }
}

TEST_F(ServerClockTest, NowIsTheMachinesLocalTime) {
  SetUtc(1141722302 * kSecond + 500000, -5 * 60);
  EXPECT_EQ(m_server_clock.GetNow().value(), plat::OleDateTime(2006, 3, 7, 4, 5, 2).value());
}

TEST(ServerClockFormatTest, ReplacesTheFirstOccurrenceOfEachField) {
  plat::OleDateTime t(2006, 3, 7, 9, 5, 2);
  struct Case {
    const char* pattern;
    const char* text;
  } cases[] = {
      {"yyyymmdd", "20060307"},
      {"yy-mm-dd hh:nn:ss", "06-03-07 09:05:02"},
      {"yyyy/yy", "2006/yy"},    // "yy" only stands in when "yyyy" is absent
      {"mm.mm", "03.mm"},        // first occurrence only
      {"ssnnhhddmmyyyy", "02050907032006"},
      {"Date: dd", "Date: 07"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ServerClock::FormatTime(t, c.pattern), c.text) << c.pattern;
  }
  EXPECT_EQ(ServerClock::FormatTime(plat::OleDateTime(2006, 12, 31, 23, 59, 59), "hh:nn"), "23:59");
  EXPECT_EQ(ServerClock::FormatTime(plat::OleDateTime(987, 1, 1, 0, 0, 0), "yyyy|yy"), "0987|yy");
}

TEST(ServerClockFormatTest, BufferFormChecksItsSize) {
  plat::OleDateTime t(2006, 3, 7, 9, 5, 2);
  char out[9];
  EXPECT_TRUE(ServerClock::FormatTime(out, sizeof(out), t, "yyyymmdd"));
  EXPECT_STREQ(out, "20060307");
  EXPECT_FALSE(ServerClock::FormatTime(out, 8, t, "yyyymmdd"));
  EXPECT_STREQ(out, "");
}

TEST_F(ServerClockTest, FormatNowUsesTheMachinesLocalDate) {
  SetUtc(1141722302 * kSecond, 15 * 60);
  char out[9];
  ASSERT_TRUE(m_server_clock.FormatNow(out, sizeof(out), "yyyymmdd"));
  EXPECT_STREQ(out, "20060308");
}

}  // namespace
}  // namespace vexa
