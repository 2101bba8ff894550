// Byte-wise escaping of query values.
#include "addressbook/common/url_escaper.h"

#include <cstring>

namespace addressbook {

const char CUrlEscaper::s_strUnsafe[] = "\"<>%\\^[]`+$,@:;/!#?=&";

std::string CUrlEscaper::Escape(const std::string& text) const {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (IsUnsafe(byte)) {
      escaped += EscapeChar(byte);
    } else {
      escaped += c;
    }
  }
  return escaped;
}

bool CUrlEscaper::IsUnsafe(unsigned char byte) const {
  return byte <= 0x20 || byte >= 0x7B || std::strchr(s_strUnsafe, byte) != nullptr;
}

std::string CUrlEscaper::EscapeChar(unsigned char byte) const { return "%" + ToBase(byte, 16); }

std::string CUrlEscaper::ToBase(unsigned char value, int base) const {
  static const char kDigits[] = "0123456789ABCDEF";
  if (base < 2 || base > 16) {
    return "";
  }
  std::string digits;
  unsigned int rest = value;
  do {
    digits.insert(digits.begin(), kDigits[rest % static_cast<unsigned int>(base)]);
    rest /= static_cast<unsigned int>(base);
  } while (rest != 0);
  if (digits.size() == 1) {
    digits.insert(digits.begin(), '0');
  }
  return digits;
}

}  // namespace addressbook
