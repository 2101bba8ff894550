/*
 * Turns a Content-Disposition answer into a file name. ParseHeaderParam pulls one parameter out of
 * the header. DecodeExtendedValue turns a filename* ext-value into GBK, using PercentDecoded and a
 * check that the text survives a UTF-8 round trip. PlainFileName keeps the name part of a path
 * only when the platform accepts it as plain. ServerFileName tries filename* first and falls back
 * to filename, so an unreadable extended name never blocks a usable plain one.
 */
#include "mailbutton/attachment_name.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "mailbutton/file_helpers.h"
#include "platform/machine/plain_file_name.h"
#include "platform/text/gbk.h"

namespace dorvik {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Only spaces and tabs are trimmed, at both ends; an all-blank text gives "" because begin meets
// end.
std::string WithoutBlanks(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) {
    ++begin;
  }
  while (end > begin && IsBlank(text[end - 1])) {
    --end;
  }
  return text.substr(begin, end - begin);
}

// The bytes of an RFC 5987 value-chars text: "%" and two hex digits for a byte, other printable
// ASCII as itself; nothing for anything else.
std::optional<std::string> PercentDecoded(const std::string& text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '%') {
      unsigned int byte = 0;
      const char* digits = text.data() + i + 1;
      // end is clamped to the text's size, so a "%" within two bytes of the end yields fewer than
      // two digits and the value is refused rather than read past.
      const char* end = text.data() + std::min(i + 3, text.size());
      // ptr must reach end, so "%4G" (stops after the 4) and "%-1" (no hex digit) are both
      // refused.
      if (end - digits != 2 || std::from_chars(digits, end, byte, 16).ptr != end) {
        return std::nullopt;
      }
      bytes.push_back(static_cast<char>(byte));
      // Skips the two digits; the loop's ++i then steps past the last one.
      i += 2;
    } else if (c > 0x20 && c < 0x7F) {
      bytes.push_back(static_cast<char>(c));
    } else {
      return std::nullopt;
    }
  }
  return bytes;
}

// An RFC 5987 ext-value (charset'language'value-chars) as GBK text; nothing when its charset is
// not one the RFC requires, its bytes are not that charset, or GBK cannot hold every character
// (a "?" in place of one would change the name).
std::optional<std::string> DecodeExtendedValue(const std::string& value) {
  // The charset runs to the first apostrophe and the language to the second; with fewer than two
  // apostrophes the text is no ext-value.
  const std::size_t charset_end = value.find('\'');
  const std::size_t language_end =
      charset_end == std::string::npos ? std::string::npos : value.find('\'', charset_end + 1);
  if (language_end == std::string::npos) {
    return std::nullopt;
  }
  // Only what follows the second apostrophe is decoded; the language is never looked at.
  std::optional<std::string> bytes = PercentDecoded(value.substr(language_end + 1));
  if (!bytes) {
    return std::nullopt;
  }
  const std::string charset = value.substr(0, charset_end);
  std::string utf8;
  if (plat::GbkEqualsNoCase(charset, "UTF-8")) {
    utf8 = *bytes;
  } else if (plat::GbkEqualsNoCase(charset, "ISO-8859-1")) {
    // Each ISO-8859-1 byte is the code point of the same value, so a byte of 0x80 or more becomes
    // two UTF-8 bytes: 0xE9 gives 0xC0|3 = 0xC3 and 0x80|0x29 = 0xA9.
    for (unsigned char byte : *bytes) {
      if (byte < 0x80) {
        utf8.push_back(static_cast<char>(byte));
      } else {
        utf8.push_back(static_cast<char>(0xC0 | (byte >> 6)));
        utf8.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
      }
    }
  } else {
    return std::nullopt;
  }
  std::string gbk = plat::Utf8ToGbk(utf8);
  // A character GBK lacks comes back changed, so the round trip differs and the name is refused
  // rather than altered.
  if (plat::GbkToUtf8(gbk) != utf8) {
    return std::nullopt;
  }
  return gbk;
}

}  // namespace

std::string ParseHeaderParam(const std::string& header, const std::string& name) {
  // Only text after the first ";" is searched, so the disposition type is never taken for a
  // parameter; an empty name matches nothing.
  std::size_t start = header.find(';');
  while (start != std::string::npos && !name.empty()) {
    std::size_t end = header.find(';', start + 1);
    std::string part = header.substr(start + 1, end == std::string::npos ? std::string::npos
                                                                          : end - start - 1);
    // start moves to the next ";" before any continue, so the last part leaves it at npos and ends
    // the loop.
    start = end;
    std::size_t equals = part.find('=');
    // For `attachment; filename="a.txt"` the part is ` filename="a.txt"`; its name trims to
    // filename and matches. Parts without "=", or with nothing after it, are skipped.
    if (equals == std::string::npos || equals + 1 == part.size() ||
        !plat::GbkEqualsNoCase(WithoutBlanks(part.substr(0, equals)), name)) {
      continue;
    }
    std::string value = part.substr(equals + 1);
    // The first matching part wins. An unquoted value is returned with its blanks kept; `"a.txt"`
    // gives a.txt, and an unclosed quote returns the value quote and all.
    std::size_t open = value.find('"');
    if (open == std::string::npos) {
      return value;
    }
    std::size_t close = value.find('"', open + 1);
    return close == std::string::npos ? value : value.substr(open + 1, close - open - 1);
  }
  return "";
}

std::string PlainFileName(const std::string& text) {
  std::string directory;
  std::string name;
  // Only the name part SplitPath gives is checked and returned; any folder part of the text is
  // dropped.
  SplitPath(text, directory, name);
  return plat::IsPlainFileName(name) ? name : "";
}

std::string ServerFileName(const std::string& content_disposition) {
  // The value is trimmed first because ParseHeaderParam keeps blanks around an unquoted value, and
  // those would break the apostrophe split.
  std::optional<std::string> extended =
      DecodeExtendedValue(WithoutBlanks(ParseHeaderParam(content_disposition, "filename*")));
  if (extended) {
    std::string name = PlainFileName(*extended);
    if (!name.empty()) {
      return name;
    }
  }
  // Reached when filename* is absent, undecodable, or decodes to no plain name.
  return PlainFileName(ParseHeaderParam(content_disposition, "filename"));
}

}  // namespace dorvik
