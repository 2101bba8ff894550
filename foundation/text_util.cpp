#include "foundation/text_util.h"

#include <iconv.h>

#include <cstring>

#include "platform/text/gbk.h"

namespace vexa {
namespace {

constexpr unsigned kByteOrderMark = 0xFEFF;
constexpr unsigned kSwappedByteOrderMark = 0xFFFE;

// One iconv converter for the length of a call; iconv descriptors are not shared between threads.
class Converter {
 public:
  Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) {
      iconv_close(m_cd);
    }
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

  // Converts the whole input, or gives false and leaves out unchanged.
  bool Convert(const char* in, std::size_t in_size, std::string& out) {
    char buffer[5];
    char* in_ptr = const_cast<char*>(in);
    char* out_ptr = buffer;
    std::size_t in_left = in_size;
    std::size_t out_left = sizeof(buffer);
    std::size_t rc = iconv(m_cd, &in_ptr, &in_left, &out_ptr, &out_left);
    if (rc == static_cast<std::size_t>(-1) || in_left != 0) {
      iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
      return false;
    }
    out.append(buffer, static_cast<std::size_t>(out_ptr - buffer));
    return true;
  }

 private:
  iconv_t m_cd;
};

void CopyPart(const std::string& part, char* out) {
  if (out != nullptr) {
    std::memcpy(out, part.c_str(), part.size() + 1);
  }
}

}  // namespace

std::string Ucs2ToGbk(const std::string& ucs2) {
  // glibc's "UCS-2" reads host byte order and knows no byte-order mark, so the units are put
  // together here and handed over most significant byte first.
  Converter converter("GBK", "UCS-2BE");
  if (!converter.ok()) {
    return "";
  }
  std::string out;
  bool big_endian = true;
  for (std::size_t i = 0; i + 1 < ucs2.size(); i += 2) {
    auto first = static_cast<unsigned char>(ucs2[i]);
    auto second = static_cast<unsigned char>(ucs2[i + 1]);
    unsigned unit = big_endian ? (first << 8 | second) : (second << 8 | first);
    if (unit == kByteOrderMark) {
      continue;
    }
    if (unit == kSwappedByteOrderMark) {
      big_endian = !big_endian;
      continue;
    }
    const char be[2] = {static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
    converter.Convert(be, sizeof(be), out);
  }
  return out;
}

std::string RemoveNulChars(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c != '\0') {
      out.push_back(c);
    }
  }
  return out;
}

void TrimRightZeroFill(char* text, int width) {
  if (text == nullptr) {
    return;
  }
  std::size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == ' ') {
    --length;
  }
  text[length] = '\0';
  if (width > 0 && length < static_cast<std::size_t>(width)) {
    std::memset(text + length, 0, static_cast<std::size_t>(width) - length);
  }
}

void SplitString(const std::string& delimiter, const std::string& text,
                 std::vector<std::string>& parts) {
  if (text.empty() || delimiter.empty()) {
    return;
  }
  std::string current;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.compare(i, delimiter.size(), delimiter) == 0) {
      parts.push_back(current);
      current.clear();
      i += delimiter.size();
      continue;
    }
    std::size_t length = plat::GbkCharLength(text, i);
    current.append(text, i, length);
    i += length;
    if (i == text.size()) {
      parts.push_back(current);
    }
  }
}

int SplitDotted3(const char* text, char* part1, std::size_t part1_size, char* part2,
                 std::size_t part2_size, char* part3, std::size_t part3_size) {
  if (text == nullptr) {
    return -1;
  }
  // "." is never the second byte of a GBK character, so a plain split is exact.
  std::vector<std::string> parts = plat::GbkSplit(text, '.');
  parts.resize(3);
  char* const outs[3] = {part1, part2, part3};
  const std::size_t sizes[3] = {part1_size, part2_size, part3_size};
  bool fits = true;
  for (int i = 0; i < 3; ++i) {
    if (outs[i] != nullptr && parts[i].size() >= sizes[i]) {
      fits = false;
    }
  }
  for (int i = 0; i < 3; ++i) {
    if (outs[i] != nullptr && sizes[i] > 0) {
      CopyPart(fits ? parts[i] : std::string(), outs[i]);
    }
  }
  return fits ? 0 : -2;
}

std::string IntToString(int value) { return std::to_string(value); }

std::string CStringToStdString(const plat::CString& text) {
  return std::string(text.GetString(), static_cast<std::size_t>(text.GetLength()));
}

plat::CString StdStringToCString(const std::string& text) { return plat::CString(text); }

}  // namespace vexa
