#include "foundation/text_util.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace vexa {
namespace {

std::string Bytes(std::initializer_list<unsigned char> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(TextUtilTest, Ucs2ToGbkReadsBigEndianAndHonoursByteOrderMarks) {
  struct Case {
    const char* what;
    std::string ucs2;
    std::string gbk;
  } cases[] = {
      {"a Chinese character", Bytes({0x4E, 0x2D}), "\xD6\xD0"},
      {"ASCII", Bytes({0x00, 0x41, 0x00, 0x62}), "Ab"},
      {"the euro sign", Bytes({0x20, 0xAC}), "\x80"},
      {"big-endian mark", Bytes({0xFE, 0xFF, 0x4E, 0x2D}), "\xD6\xD0"},
      {"little-endian mark", Bytes({0xFF, 0xFE, 0x2D, 0x4E, 0x41, 0x00}), "\xD6\xD0" "A"},
      {"odd last byte", Bytes({0x00, 0x41, 0x00}), "A"},
      {"unmappable units are dropped", Bytes({0x00, 0x41, 0x0E, 0x01, 0xD8, 0x3D, 0x00, 0x42}),
       "AB"},
      {"NUL units stay", Bytes({0x00, 0x41, 0x00, 0x00}), std::string("A\0", 2)},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Ucs2ToGbk(c.ucs2), c.gbk) << c.what;
  }
}

TEST(TextUtilTest, SplitStringKeepsInnerAndLeadingEmptyParts) {
  using Parts = std::vector<std::string>;
  struct Case {
    std::string delimiter;
    std::string text;
    Parts parts;
  } cases[] = {
      {".", "a..b", {"a", "", "b"}},
      {".", "a.", {"a"}},
      {".", ".a", {"", "a"}},
      {".", ".", {""}},
      {".", "", {}},
      {"", "a.b", {}},
      {"::", "a::b::::c", {"a", "b", "", "c"}},
      {"|", "\x95|x|y", {"\x95|x", "y"}},  // "|" as a GBK trail byte is no delimiter
  };
  for (const Case& c : cases) {
    Parts parts = {"kept"};
    SplitString(c.delimiter, c.text, parts);
    Parts expected = {"kept"};
    expected.insert(expected.end(), c.parts.begin(), c.parts.end());
    EXPECT_EQ(parts, expected) << "\"" << c.text << "\" at \"" << c.delimiter << "\"";
  }
}

TEST(TextUtilTest, SplitDotted3NeverCutsOrOverrunsAPart) {
  // Guards around each buffer catch a copy past its end.
  struct Buffers {
    char id[7 + 1];
    char second[3 + 1];
    char third[17 + 1];
  };
  struct Case {
    const char* text;
    int result;
    const char* id;
    const char* second;
    const char* third;
  } cases[] = {
      {"1.2", 0, "1", "2", ""},
      {"123456.12.1234567890123456", 0, "123456", "12", "1234567890123456"},
      {"a.b.c.d", 0, "a", "b", "c"},
      {"", 0, "", "", ""},
      {"1234567.12.x", -2, "", "", ""},  // an overlong first part would pass a length check if cut
      {"1.123.x", -2, "", "", ""},
      {"1.2.12345678901234567", -2, "", "", ""},
  };
  for (const Case& c : cases) {
    Buffers b;
    std::memset(&b, '#', sizeof(b));
    EXPECT_EQ(SplitDotted3(c.text, b.id, 7, b.second, 3, b.third, 17), c.result) << c.text;
    EXPECT_STREQ(b.id, c.id) << c.text;
    EXPECT_STREQ(b.second, c.second) << c.text;
    EXPECT_STREQ(b.third, c.third) << c.text;
    EXPECT_EQ(b.id[7], '#');
    EXPECT_EQ(b.second[3], '#');
    EXPECT_EQ(b.third[17], '#');
  }
  char id[8];
  EXPECT_EQ(SplitDotted3("9.x", id, sizeof(id), nullptr, 0, nullptr, 0), 0);
  EXPECT_STREQ(id, "9");
  EXPECT_EQ(SplitDotted3(nullptr, id, sizeof(id), nullptr, 0, nullptr, 0), -1);
}

TEST(TextUtilTest, TrimRightZeroFillTrimsSpacesOnlyAndFillsToTheWidth) {
  struct Case {
    const char* text;
    int width;
    std::string buffer;  // the first 8 bytes afterwards
  } cases[] = {
      {"ab  ", 6, std::string("ab\0\0\0\0##", 8)},
      {"ab\t ", 6, std::string("ab\t\0\0\0##", 8)},
      {"ab  ", 0, std::string("ab\0 \0###", 8)},
      {"abcdefg", 3, std::string("abcdefg\0", 8)},
      {"   ", 2, std::string("\0\0 \0####", 8)},
  };
  for (const Case& c : cases) {
    char buffer[8];
    std::memset(buffer, '#', sizeof(buffer));
    std::memcpy(buffer, c.text, std::strlen(c.text) + 1);
    TrimRightZeroFill(buffer, c.width);
    EXPECT_EQ(std::string(buffer, 8), c.buffer) << "\"" << c.text << "\" width " << c.width;
  }
}

TEST(TextUtilTest, SmallConversions) {
  EXPECT_EQ(RemoveNulChars(std::string("\0a\0\0b\0", 6)), "ab");
  EXPECT_EQ(IntToString(0), "0");
  EXPECT_EQ(IntToString(-42), "-42");
  EXPECT_EQ(IntToString(INT_MIN), "-2147483648");
  std::string with_nul("a\0b", 3);
  EXPECT_EQ(CStringToStdString(StdStringToCString(with_nul)), with_nul);
}

}  // namespace
}  // namespace vexa
