// The GBK tables are built once from the C library's iconv converter, so every conversion after
// that is a table look-up and no character is converted two ways.
#include "platform/text/gbk.h"

#include <iconv.h>

#include <array>
#include <cstring>
#include <memory>

namespace plat {
namespace {

constexpr char16_t kNoChar = 0xFFFF;

struct GbkTables {
  // Double-byte code (lead - 0x81) * 191 + (trail - 0x40) -> UTF-16 unit, kNoChar when none.
  std::vector<char16_t> to_unicode;
  // UTF-16 unit -> GBK bytes (one in the low byte, or lead << 8 | trail), 0 when none.
  std::vector<std::uint16_t> from_unicode;
  char16_t single_80 = kNoChar;  // the euro sign of code page 936
};

bool IsTrailByte(unsigned char byte) { return byte >= 0x40 && byte <= 0xFE && byte != 0x7F; }

std::unique_ptr<GbkTables> BuildTables() {
  auto t = std::make_unique<GbkTables>();
  {
    t->to_unicode.assign(126 * 191, kNoChar);
    t->from_unicode.assign(0x10000, 0);
    for (unsigned c = 0; c < 0x80; ++c) {
      t->from_unicode[c] = static_cast<std::uint16_t>(c);
    }
    iconv_t cd = iconv_open("UTF-16LE", "GBK");
    if (cd != reinterpret_cast<iconv_t>(-1)) {
      auto convert = [&](const char* in, std::size_t in_len) -> char16_t {
        char out[8];
        char* in_ptr = const_cast<char*>(in);
        char* out_ptr = out;
        std::size_t in_left = in_len;
        std::size_t out_left = sizeof(out);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1) ||
            in_left != 0 || out_ptr - out != 2) {
          return kNoChar;
        }
        return static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                                     (static_cast<unsigned char>(out[1]) << 8));
      };
      char single = static_cast<char>(0x80);
      t->single_80 = convert(&single, 1);
      if (t->single_80 != kNoChar) {
        t->from_unicode[t->single_80] = 0x80;
      }
      for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
          if (trail == 0x7F) {
            continue;
          }
          char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
          char16_t unit = convert(pair, 2);
          t->to_unicode[(lead - 0x81) * 191 + (trail - 0x40)] = unit;
          if (unit != kNoChar && t->from_unicode[unit] == 0) {
            t->from_unicode[unit] = static_cast<std::uint16_t>(lead << 8 | trail);
          }
        }
      }
      iconv_close(cd);
    }
  }
  return t;
}

// Built once, on first use; a function-local static is as thread-safe as call_once and cheaper
// on every character after the first.
const GbkTables& Tables() {
  static const std::unique_ptr<GbkTables> tables = BuildTables();
  return *tables;
}

// Decodes one GBK character at text[i]; advances i. kNoChar for an invalid sequence.
char16_t DecodeGbk(std::string_view text, std::size_t& i) {
  const GbkTables& t = Tables();
  auto byte = static_cast<unsigned char>(text[i]);
  if (byte < 0x80) {
    ++i;
    return byte;
  }
  if (byte == 0x80) {
    ++i;
    return t.single_80;
  }
  if (IsGbkLeadByte(byte) && i + 1 < text.size() &&
      IsTrailByte(static_cast<unsigned char>(text[i + 1]))) {
    auto trail = static_cast<unsigned char>(text[i + 1]);
    i += 2;
    return t.to_unicode[(byte - 0x81) * 191 + (trail - 0x40)];
  }
  ++i;
  return kNoChar;
}

void AppendGbk(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
    return;
  }
  std::uint16_t gbk = code_point < 0x10000 ? Tables().from_unicode[code_point] : 0;
  if (gbk == 0) {
    out.push_back('?');
  } else if (gbk < 0x100) {
    out.push_back(static_cast<char>(gbk));
  } else {
    out.push_back(static_cast<char>(gbk >> 8));
    out.push_back(static_cast<char>(gbk & 0xFF));
  }
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decodes one UTF-8 sequence; 0xFFFFFFFF for an invalid one (one byte is then skipped).
char32_t DecodeUtf8(std::string_view text, std::size_t& i) {
  auto b0 = static_cast<unsigned char>(text[i]);
  int extra = b0 < 0x80 ? 0
              : (b0 & 0xE0) == 0xC0 ? 1
              : (b0 & 0xF0) == 0xE0 ? 2
              : (b0 & 0xF8) == 0xF0 ? 3
                                    : -1;
  if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
    ++i;
    return 0xFFFFFFFF;
  }
  char32_t cp = extra == 0 ? b0 : extra == 1 ? (b0 & 0x1F) : extra == 2 ? (b0 & 0x0F) : (b0 & 0x07);
  for (int k = 1; k <= extra; ++k) {
    auto b = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFFFFFF;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  i += static_cast<std::size_t>(extra) + 1;
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return 0xFFFFFFFF;
  }
  return cp;
}

// GbkCharLength for the scanning loops of this file, where a call per character would cost
// more than the test.
inline std::size_t CharLength(std::string_view text, std::size_t i) {
  return i + 1 < text.size() && IsGbkLeadByte(static_cast<unsigned char>(text[i])) &&
                 IsTrailByte(static_cast<unsigned char>(text[i + 1]))
             ? 2
             : 1;
}

}  // namespace

std::size_t GbkCharLength(std::string_view text, std::size_t i) { return CharLength(text, i); }

bool GbkRoundTrips(std::string_view text) {
  const GbkTables& t = Tables();
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  std::size_t i = 0;
  while (i < text.size()) {
    if (i + 8 <= text.size()) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, sizeof(word));
      if ((word & kHighBits) == 0) {
        i += 8;
        continue;
      }
    }
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      ++i;
      continue;
    }
    std::uint16_t code = byte;
    char16_t unit = t.single_80;
    if (byte != 0x80) {
      if (CharLength(text, i) != 2) {
        return false;
      }
      auto trail = static_cast<unsigned char>(text[i + 1]);
      code = static_cast<std::uint16_t>(byte << 8 | trail);
      unit = t.to_unicode[(byte - 0x81) * 191 + (trail - 0x40)];
    }
    if (unit == kNoChar || t.from_unicode[unit] != code) {
      return false;
    }
    i += code < 0x100 ? 1 : 2;
  }
  return true;
}

std::u16string GbkToUtf16(std::string_view gbk) {
  std::u16string out;
  out.reserve(gbk.size());
  for (std::size_t i = 0; i < gbk.size();) {
    char16_t unit = DecodeGbk(gbk, i);
    out.push_back(unit == kNoChar ? u'?' : unit);
  }
  return out;
}

std::string Utf16ToGbk(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size() * 2);
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char16_t unit = utf16[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      ++i;  // a character outside the BMP: GBK has none
      out.push_back('?');
      continue;
    }
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      out.push_back('?');
      continue;
    }
    AppendGbk(out, unit);
  }
  return out;
}

std::string GbkToUtf8(std::string_view gbk) {
  std::string out;
  out.reserve(gbk.size() * 3 / 2);
  for (std::size_t i = 0; i < gbk.size();) {
    char16_t unit = DecodeGbk(gbk, i);
    AppendUtf8(out, unit == kNoChar ? U'?' : unit);
  }
  return out;
}

std::string Utf8ToGbk(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp = DecodeUtf8(utf8, i);
    if (cp == 0xFFFFFFFF) {
      out.push_back('?');
    } else {
      AppendGbk(out, cp);
    }
  }
  return out;
}

std::string GbkFromCodePoint(char32_t code_point) {
  std::string out;
  if (code_point < 0x10000 && (code_point < 0x80 || Tables().from_unicode[code_point] != 0)) {
    AppendGbk(out, code_point);
  }
  return out;
}

namespace {

// The first match at or after from that starts a character: the byte search finds candidates,
// and the walk over character starts, which never goes back, tells whether each one starts a
// character or is the second byte of one.
template <typename Needle>
std::size_t FindAtCharacterStart(std::string_view text, Needle needle, std::size_t from) {
  std::size_t start = 0;
  for (std::size_t candidate = text.find(needle, from); candidate != std::string_view::npos;
       candidate = text.find(needle, candidate + 1)) {
    while (start < candidate) {
      start += CharLength(text, start);
    }
    if (start == candidate) {
      return candidate;
    }
  }
  return std::string_view::npos;
}

}  // namespace

std::size_t GbkFind(std::string_view text, char ch, std::size_t from) {
  return FindAtCharacterStart(text, ch, from);
}

std::size_t GbkFind(std::string_view text, std::string_view needle, std::size_t from) {
  if (needle.empty()) {
    return from <= text.size() ? from : std::string_view::npos;
  }
  return FindAtCharacterStart(text, needle, from);
}

std::size_t GbkFindLast(std::string_view text, char ch) {
  std::size_t found = std::string_view::npos;
  for (std::size_t i = 0; i < text.size(); i += CharLength(text, i)) {
    if (text[i] == ch) {
      found = i;
    }
  }
  return found;
}

std::vector<std::string> GbkSplit(std::string_view text, char ch) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); i += CharLength(text, i)) {
    if (text[i] == ch) {
      parts.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.emplace_back(text.substr(start));
  return parts;
}

std::string GbkCut(std::string_view text, std::size_t max_bytes) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = CharLength(text, i);
    if (i + len > max_bytes) {
      break;
    }
    i += len;
    end = i;
  }
  return std::string(text.substr(0, end));
}

std::string GbkTrim(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::size_t begin = 0;
  while (begin < text.size() && blank(text[begin])) {
    ++begin;
  }
  // From the end: a blank is never the second byte of a character (trail bytes are 0x40 and
  // above), so the last byte being a blank means the last character is one.
  std::size_t end = text.size();
  while (end > begin && blank(text[end - 1])) {
    --end;
  }
  return std::string(text.substr(begin, end - begin));
}

std::string GbkAsciiLower(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size();) {
    std::size_t len = CharLength(out, i);
    if (len == 1 && out[i] >= 'A' && out[i] <= 'Z') {
      out[i] = static_cast<char>(out[i] - 'A' + 'a');
    }
    i += len;
  }
  return out;
}

bool GbkEqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && GbkAsciiLower(a) == GbkAsciiLower(b);
}

}  // namespace plat
