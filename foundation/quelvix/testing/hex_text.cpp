// Hexadecimal text for the tests.
#include "foundation/quelvix/testing/hex_text.h"

#include <cctype>

#include <gtest/gtest.h>

#include "platform/com/guid.h"

namespace vexa {
namespace testing {

std::string FromHex(const std::string& hex) {
  if (hex == "-") {
    return std::string();
  }
  std::string bytes;
  int high = -1;
  for (char c : hex) {
    if (c == ':' || std::isspace(static_cast<unsigned char>(c)) != 0) {
      continue;
    }
    const int value = plat::detail::HexDigit(c);
    if (value < 0) {
      ADD_FAILURE() << "not hexadecimal: " << hex;
      return std::string();
    }
    if (high < 0) {
      high = value;
    } else {
      bytes.push_back(static_cast<char>(high * 16 + value));
      high = -1;
    }
  }
  if (high >= 0) {
    ADD_FAILURE() << "odd count of hex digits: " << hex;
    return std::string();
  }
  return bytes;
}

std::string ToHex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 15]);
  }
  return hex;
}

}  // namespace testing
}  // namespace vexa
