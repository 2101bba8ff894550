#include "platform/base/cstring.h"

#include <gtest/gtest.h>

#include <set>

namespace plat {
namespace {

// "\x95\x5C" is one GBK character whose second byte is "\"; "\xC1\x41" one whose second byte is
// "A".
const char kBackslashTrail[] = "\x95\x5C";
const char kLetterTrail[] = "\xC1\x41";

TEST(CStringTest, BuildsComparesAndConcatenates) {
  CString empty;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_TRUE(CString(static_cast<const char*>(nullptr)).IsEmpty());
  CString s("ab");
  s += "c";
  s += CString("d");
  s += 'e';
  EXPECT_EQ(s, "abcde");
  EXPECT_TRUE("abcde" == s);
  EXPECT_EQ(s.GetLength(), 5);
  EXPECT_STREQ(static_cast<const char*>(s), "abcde");
  EXPECT_EQ(CString("x") + "y" + 'z', "xyz");
  EXPECT_EQ('w' + CString("x"), "wx");
  EXPECT_EQ(CString(std::string("a\0b", 3)).GetLength(), 3) << "embedded NUL kept";
  EXPECT_NE(CString(std::string("a\0b", 3)), "a");
  // Unsigned byte order, as strcmp: a GBK character sorts after every ASCII one.
  std::set<CString> sorted = {CString("\xD6\xD0"), CString("b"), CString("a")};
  EXPECT_EQ(*sorted.begin(), "a");
  EXPECT_EQ(*sorted.rbegin(), "\xD6\xD0");
}

TEST(CStringTest, FormatsLikePrintf) {
  CString s("old");
  s.Format("%s-%d-%05.1f", "a", -7, 2.5);
  EXPECT_EQ(s, "a--7-002.5");
  std::string longer(1000, 'x');
  s.Format("%s!", longer.c_str());
  EXPECT_EQ(s.GetLength(), 1001);
}

TEST(CStringTest, RangesClampToTheString) {
  CString s("hello");
  struct Case {
    CString got;
    const char* want;
  } cases[] = {
      {s.Left(2), "he"},      {s.Left(-1), ""},     {s.Left(99), "hello"},
      {s.Mid(3), "lo"},       {s.Mid(-2), "hello"}, {s.Mid(9), ""},
      {s.Mid(1, 3), "ell"},   {s.Mid(4, 9), "o"},   {s.Mid(1, -1), ""},
      {s.Right(2), "lo"},     {s.Right(-3), ""},    {s.Right(99), "hello"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got, c.want);
  }
}

TEST(CStringTest, FindSkipsTrailBytes) {
  CString path = CString(kBackslashTrail) + "\\b\\c";
  EXPECT_EQ(path.Find('\\'), 2);
  EXPECT_EQ(path.Find('\\', 3), 4);
  EXPECT_EQ(path.ReverseFind('\\'), 4);
  EXPECT_EQ(path.Find("\\c"), 4);
  EXPECT_EQ(path.Find('z'), -1);
  EXPECT_EQ(path.Find('b', 99), -1);
  EXPECT_EQ(CString(kLetterTrail).Find('A'), -1);
}

TEST(CStringTest, CaseFoldingAndTrimmingLeaveCharactersWhole) {
  CString s = CString(" \tab") + kLetterTrail + "Cd\r\n";
  s.TrimLeft();
  s.TrimRight();
  EXPECT_EQ(s, CString("ab") + kLetterTrail + "Cd");
  CString upper(s);
  upper.MakeUpper();
  EXPECT_EQ(upper, CString("AB") + kLetterTrail + "CD");
  CString lower(s);
  lower.MakeLower();
  EXPECT_EQ(lower, CString("ab") + kLetterTrail + "cd") << "the trail byte A must stay";
}

}  // namespace
}  // namespace plat
