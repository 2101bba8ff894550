#include "platform/base/cstring.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/text/gbk.h"

namespace plat {
namespace {

bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::size_t Clamp(int value, std::size_t limit) {
  if (value < 0) {
    return 0;
  }
  return static_cast<std::size_t>(value) < limit ? static_cast<std::size_t>(value) : limit;
}

int ToIndex(std::size_t position) {
  return position == std::string::npos ? -1 : static_cast<int>(position);
}

// Applies fold to every single-byte character; two-byte characters are stepped over whole.
template <typename Fold>
void FoldAscii(std::string& text, Fold fold) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = GbkCharLength(text, i);
    if (length == 1) {
      text[i] = fold(text[i]);
    }
    i += length;
  }
}

}  // namespace

CString::CString(const char* text) : m_text(text != nullptr ? text : "") {}

CString::CString(const char* text, int length)
    : m_text(text != nullptr && length > 0 ? std::string(text, static_cast<std::size_t>(length))
                                           : std::string()) {}

CString& CString::operator=(const char* text) {
  m_text = text != nullptr ? text : "";
  return *this;
}

CString& CString::operator+=(const CString& other) {
  m_text += other.m_text;
  return *this;
}

CString& CString::operator+=(const char* text) {
  if (text != nullptr) {
    m_text += text;
  }
  return *this;
}

CString& CString::operator+=(char c) {
  m_text.push_back(c);
  return *this;
}

void CString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list measure;
  va_copy(measure, args);
  int needed = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (needed < 0) {
    m_text.clear();
  } else {
    std::string text(static_cast<std::size_t>(needed) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(needed));
    m_text = std::move(text);
  }
  va_end(args);
}

CString CString::Left(int count) const {
  return CString(m_text.substr(0, Clamp(count, m_text.size())));
}

CString CString::Mid(int first) const {
  std::size_t start = Clamp(first, m_text.size());
  return CString(m_text.substr(start));
}

CString CString::Mid(int first, int count) const {
  std::size_t start = Clamp(first, m_text.size());
  return CString(m_text.substr(start, Clamp(count, m_text.size() - start)));
}

CString CString::Right(int count) const {
  std::size_t n = Clamp(count, m_text.size());
  return CString(m_text.substr(m_text.size() - n));
}

int CString::Find(char ch, int start) const {
  if (start < 0 || static_cast<std::size_t>(start) > m_text.size()) {
    return -1;
  }
  return ToIndex(GbkFind(m_text, ch, static_cast<std::size_t>(start)));
}

int CString::Find(const char* sub, int start) const {
  if (sub == nullptr || start < 0 || static_cast<std::size_t>(start) > m_text.size()) {
    return -1;
  }
  return ToIndex(GbkFind(m_text, std::string_view(sub), static_cast<std::size_t>(start)));
}

int CString::ReverseFind(char ch) const { return ToIndex(GbkFindLast(m_text, ch)); }

CString& CString::MakeUpper() {
  FoldAscii(m_text,
            [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return *this;
}

CString& CString::MakeLower() {
  FoldAscii(m_text,
            [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return *this;
}

CString& CString::TrimLeft() {
  // Lead and trail bytes are all 0x40 or above, so no half of a character is white space.
  std::size_t first = 0;
  while (first < m_text.size() && IsWhiteSpace(m_text[first])) {
    ++first;
  }
  m_text.erase(0, first);
  return *this;
}

CString& CString::TrimRight() {
  std::size_t end = m_text.size();
  while (end > 0 && IsWhiteSpace(m_text[end - 1])) {
    --end;
  }
  m_text.erase(end);
  return *this;
}

bool operator==(const CString& a, const CString& b) {
  return a.GetLength() == b.GetLength() &&
         std::memcmp(a.GetString(), b.GetString(), static_cast<std::size_t>(a.GetLength())) == 0;
}
bool operator==(const CString& a, const char* b) { return a == CString(b); }
bool operator==(const char* a, const CString& b) { return CString(a) == b; }
bool operator!=(const CString& a, const CString& b) { return !(a == b); }
bool operator!=(const CString& a, const char* b) { return !(a == b); }
bool operator!=(const char* a, const CString& b) { return !(a == b); }

bool operator<(const CString& a, const CString& b) {
  std::string_view left(a.GetString(), static_cast<std::size_t>(a.GetLength()));
  std::string_view right(b.GetString(), static_cast<std::size_t>(b.GetLength()));
  return left < right;  // char_traits<char>::compare compares as unsigned char
}

CString operator+(const CString& a, const CString& b) {
  CString sum(a);
  sum += b;
  return sum;
}
CString operator+(const CString& a, const char* b) { return a + CString(b); }
CString operator+(const char* a, const CString& b) { return CString(a) + b; }
CString operator+(const CString& a, char b) {
  CString sum(a);
  sum += b;
  return sum;
}
CString operator+(char a, const CString& b) { return CString(&a, 1) + b; }

}  // namespace plat
