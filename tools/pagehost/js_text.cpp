// UTF-8 / CESU-8 <-> UTF-16 for the bridge between Duktape and COM.
#include "tools/pagehost/js_text.h"

namespace pagehost {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

// Decodes by the lead byte's high bits; a surrogate written as three bytes (CESU-8) passes through
// as one unit, so a pair written that way comes back as the same pair.
std::u16string ScriptTextToUtf16(std::string_view text) {
  std::u16string units;
  units.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      units.push_back(lead);
      ++i;
      continue;
    }
    std::size_t length = 0;
    char32_t code = 0;
    if ((lead & 0xE0) == 0xC0) {
      length = 2;
      code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      code = lead & 0x07;
    }
    // A bad lead, or a sequence cut short or broken, yields one U+FFFD and advances one byte, so
    // each following byte is judged again; C3 A9 decodes to 0xE9.
    bool valid = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      valid = IsContinuation(next);
      code = (code << 6) | (next & 0x3F);
    }
    if (!valid) {
      units.push_back(kReplacement);
      ++i;
      continue;
    }
    if (code >= 0x10000) {
      // F0 9F 98 80 decodes to 0x1F600, which becomes 0xD83D then 0xDE00.
      code -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(code));
    }
    i += length;
  }
  return units;
}

// A surrogate is written as its own three bytes, 0xD83D as ED A0 BD, the form Duktape keeps.
std::string Utf16ToScriptText(std::u16string_view units) {
  std::string text;
  text.reserve(units.size());
  for (char16_t unit : units) {
    if (unit < 0x80) {
      text.push_back(static_cast<char>(unit));
    } else if (unit < 0x800) {
      text.push_back(static_cast<char>(0xC0 | (unit >> 6)));
      text.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    } else {
      text.push_back(static_cast<char>(0xE0 | (unit >> 12)));
      text.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
      text.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    }
  }
  return text;
}

}  // namespace pagehost
