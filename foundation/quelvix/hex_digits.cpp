// Lowercase hexadecimal text of bytes.
#include "foundation/quelvix/hex_digits.h"

namespace vexa {

char HexDigit(unsigned value) { return "0123456789abcdef"[value & 0xFu]; }

std::string BytesToHex(const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (unsigned char byte : bytes) {
    text += HexDigit(byte >> 4);
    text += HexDigit(byte);
  }
  return text;
}

}  // namespace vexa
