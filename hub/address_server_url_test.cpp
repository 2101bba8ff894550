#include "hub/address_server_url.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrin {
namespace {

TEST(AddressServerUrlTest, SplitsAtTheFirstBarOfItsOwn) {
  struct Case {
    std::string text;
    std::string head;
    std::string tail;
  };
  const std::string a254(254, 'a');
  const Case cases[] = {
      {"http://oa/dir.aspx|VEXAService", "http://oa/dir.aspx", "VEXAService"},
      {"http://oa/dir.aspx", "http://oa/dir.aspx", "1"},
      {"a|b|c", "a", "b|c"},
      {"|", "", ""},
      {"", "", "1"},
      // 0x7C as the trail byte of a double-byte character is not a bar.
      {"\x81\x7C|tail", "\x81\x7C", "tail"},
      {"\x81\x7Chead", "\x81\x7Chead", "1"},
      {"h|\x81\x7C|", "h", "\x81\x7C|"},
      // Cuts to 255 and 127 bytes never split a character.
      {std::string(300, 'a'), std::string(255, 'a'), "1"},
      {a254 + "\xB0\xA1" + "|x", a254, "x"},
      {"h|" + std::string(126, 't') + "\xB0\xA1", "h", std::string(126, 't')},
  };
  for (const Case& c : cases) {
    const AddressServerUrl parts = SplitAddressServerUrl(c.text);
    EXPECT_EQ(parts.head, c.head) << c.text;
    EXPECT_EQ(parts.tail, c.tail) << c.text;
  }
}

}  // namespace
}  // namespace kestrin
