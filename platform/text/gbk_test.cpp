#include "platform/text/gbk.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

// "中" is D6 D0 in GBK; "表" is B1 ED; "\x95\x5C" is a GBK character whose trail byte is "\".
const std::string kZhong = "\xD6\xD0";
const std::string kWithBackslashTrail = "\x95\x5C";

TEST(GbkTest, RoundTripsThroughUtf16AndUtf8) {
  std::string gbk = "A" + kZhong + "\xB1\xED" + kWithBackslashTrail + "\x80";
  EXPECT_EQ(Utf16ToGbk(GbkToUtf16(gbk)), gbk);
  EXPECT_EQ(Utf8ToGbk(GbkToUtf8(gbk)), gbk);
  EXPECT_EQ(GbkToUtf8(kZhong), "\xE4\xB8\xAD");
  EXPECT_EQ(GbkToUtf16("\x80"), u"\u20AC");
}

TEST(GbkTest, UnmappableAndInvalidBecomeQuestionMarks) {
  struct Case {
    std::string utf8;
    std::string gbk;
  } cases[] = {
      {"\xF0\x9F\x98\x80", "?"},   // outside the BMP
      {"\xE0\xB8\x81", "?"},       // Thai: not in GBK
      {"a\xC3", "a?"},             // truncated sequence
      {"\xC0\xAF", "?"},           // overlong encoding
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk) << c.utf8;
  }
  EXPECT_EQ(GbkToUtf8("\x81"), "?");  // lone lead byte at the end
  EXPECT_EQ(Utf16ToGbk(u"\xD800x"), "?x");
}

TEST(GbkTest, ScanningSkipsTrailBytes) {
  std::string text = kWithBackslashTrail + "\\b|" + kWithBackslashTrail;
  EXPECT_EQ(GbkFind(text, '\\'), 2u);
  EXPECT_EQ(GbkFindLast(text, '\\'), 2u);
  EXPECT_EQ(GbkFind(text, '|'), 4u);
  auto parts = GbkSplit(text, '\\');
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0], kWithBackslashTrail);
  EXPECT_EQ(parts[1], "b|" + kWithBackslashTrail);
  EXPECT_EQ(GbkFind(kWithBackslashTrail + "\\VEXA", "\\VEXA"), 2u);
}

TEST(GbkTest, CutTrimAndCase) {
  EXPECT_EQ(GbkCut("a" + kZhong, 2), "a");
  EXPECT_EQ(GbkCut("a" + kZhong, 3), "a" + kZhong);
  EXPECT_EQ(GbkTrim("  a b \t\r\n"), "a b");
  // 0xC1 0x61 is one character whose trail byte is "a"; folding must leave it alone.
  EXPECT_EQ(GbkAsciiLower("AB\xC1\x41"), "ab\xC1\x41");
  EXPECT_TRUE(GbkEqualsNoCase("SysData", "sysdata"));
  EXPECT_FALSE(GbkEqualsNoCase("\xC1\x41", "\xC1\x61"));
}

}  // namespace
}  // namespace plat
