// The percent-escaping of every value placed in a directory query: letters, digits and
// ' ( ) * - . _ pass; every other byte, both bytes of each GBK character included, becomes "%"
// and two upper-case hexadecimal digits.
#pragma once

#include <string>

namespace addressbook {

class CUrlEscaper {
 public:
  virtual ~CUrlEscaper() = default;

  std::string Escape(const std::string& text) const;
  bool IsUnsafe(unsigned char byte) const;
  std::string EscapeChar(unsigned char byte) const;
  // The digits of value in base (2..16), upper-case, at least two of them.
  std::string ToBase(unsigned char value, int base) const;

  static const char s_strUnsafe[];
};

}  // namespace addressbook
