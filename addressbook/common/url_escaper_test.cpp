// The escaper over the bytes that matter: the unsafe set, blanks and controls, GBK bytes.
#include "addressbook/common/url_escaper.h"

#include <gtest/gtest.h>

namespace addressbook {
namespace {

TEST(UrlEscaperTest, EscapesEveryByteOutsideTheSafeSet) {
  struct Case {
    std::string text;
    std::string escaped;
  } cases[] = {
      {"abc", "abc"},
      {" ", "%20"},
      {"\xd5\xc5\xc8\xfd", "%D5%C5%C8%FD"},
      {"\t", "%09"},
      {"@:", "%40%3A"},
      {"'()*-._AZaz09", "'()*-._AZaz09"},
      {"{|}~\x7f", "%7B%7C%7D%7E%7F"},
      {"\"<>%\\^[]`+$,@:;/!#?=&",
       "%22%3C%3E%25%5C%5E%5B%5D%60%2B%24%2C%40%3A%3B%2F%21%23%3F%3D%26"},
      {std::string("a\0b", 3), "a%00b"},
      {"\r\n", "%0D%0A"},
  };
  CUrlEscaper escaper;
  for (const Case& c : cases) {
    EXPECT_EQ(c.escaped, escaper.Escape(c.text)) << c.text;
  }
  EXPECT_EQ("05", escaper.ToBase(5, 16));
  EXPECT_EQ("FF", escaper.ToBase(255, 16));
  EXPECT_EQ("11111111", escaper.ToBase(255, 2));
  EXPECT_EQ("09", escaper.ToBase(9, 10));
}

}  // namespace
}  // namespace addressbook
