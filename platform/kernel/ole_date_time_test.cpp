#include "platform/kernel/ole_date_time.h"

#include <gtest/gtest.h>

#include "platform/testing/fake_clock.h"
#include "platform/testing/temp_machine.h"

namespace plat {
namespace {

TEST(OleDateTimeTest, FieldsAndValuesAgree) {
  struct Case {
    int year, month, day, hour, minute, second;
    double value;
  } cases[] = {
      {1899, 12, 30, 0, 0, 0, 0.0},
      {1899, 12, 29, 6, 0, 0, -1.25},  // before day zero the time still counts forward
      {1900, 1, 1, 12, 0, 0, 2.5},
      {1900, 3, 1, 0, 0, 0, 61.0},     // 1900 is not a leap year here (unlike a spreadsheet's)
      {1970, 1, 1, 0, 0, 0, 25569.0},
      {2000, 2, 29, 18, 0, 0, 36585.75},
      {2006, 3, 7, 9, 5, 2, 38783.0 + (9 * 3600 + 5 * 60 + 2) / 86400.0},
      {100, 1, 1, 0, 0, 0, -657434.0},
      {9999, 12, 31, 0, 0, 0, 2958465.0},
  };
  for (const Case& c : cases) {
    OleDateTime t(c.year, c.month, c.day, c.hour, c.minute, c.second);
    ASSERT_TRUE(t.valid());
    EXPECT_EQ(t.value(), c.value) << c.year << "-" << c.month << "-" << c.day;
    OleDateTime back(c.value);
    EXPECT_EQ(back.GetYear(), c.year);
    EXPECT_EQ(back.GetMonth(), c.month);
    EXPECT_EQ(back.GetDay(), c.day);
    EXPECT_EQ(back.GetHour(), c.hour);
    EXPECT_EQ(back.GetMinute(), c.minute);
    EXPECT_EQ(back.GetSecond(), c.second);
  }
}

TEST(OleDateTimeTest, FieldsRoundToTheNearestSecond) {
  // 23:59:59.6 on 2006-03-07 reads as midnight of the next day.
  OleDateTime late(38783.0 + 86399.6 / 86400.0);
  EXPECT_EQ(late.GetDay(), 8);
  EXPECT_EQ(late.GetHour(), 0);
  // A value a hair under a whole second (as sums of doubles leave it) reads as that second.
  OleDateTime t(2006, 3, 7, 9, 5, 2);
  OleDateTime nudged(t.value() - 1e-9);
  EXPECT_EQ(nudged.GetSecond(), 2);
}

TEST(OleDateTimeTest, InvalidFieldsGiveAnInvalidValue) {
  int cases[][6] = {{2006, 2, 29, 0, 0, 0}, {2006, 13, 1, 0, 0, 0}, {99, 1, 1, 0, 0, 0},
                    {2006, 1, 1, 24, 0, 0}, {2006, 1, 1, 0, 60, 0}, {2006, 1, 0, 0, 0, 0}};
  for (auto& c : cases) {
    OleDateTime t(c[0], c[1], c[2], c[3], c[4], c[5]);
    EXPECT_FALSE(t.valid()) << c[0] << "-" << c[1] << "-" << c[2];
    EXPECT_EQ(t.GetYear(), -1);
  }
  EXPECT_EQ(OleDateTime(1e9).GetYear(), -1) << "outside years 100-9999";
}

TEST(OleDateTimeTest, CurrentTimeIsTheMachinesLocalTimeInWholeSeconds) {
  // 2006-03-07 09:05:02.750 UTC, seen from UTC+8.
  testing::FakeClock clock(1141722302750000, 8 * 60);
  MachineServices services;
  services.clock = &clock;
  testing::TempMachine temp(services);
  OleDateTime now = OleDateTime::GetCurrentTime();
  EXPECT_EQ(now.value(), OleDateTime(2006, 3, 7, 17, 5, 2).value());
  OleDateTimeSpan day_and_second =
      OleDateTime(1970, 1, 2, 0, 0, 1) - OleDateTime(1970, 1, 1, 0, 0, 0);
  EXPECT_NEAR(day_and_second.GetTotalSeconds(), 86401.0, 1e-6);
  EXPECT_EQ((now - OleDateTimeSpan(1.0)).GetDay(), 6);
}

}  // namespace
}  // namespace plat
