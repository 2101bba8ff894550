// CString: the framework's narrow string as the suite's Windows-shaped code uses it. Text is GBK;
// lengths and positions count bytes, as the framework's narrow string does, while searching and
// case folding step over two-byte characters so that a trail byte is never taken for "\" or "a".
#pragma once

#include <string>

namespace plat {

class CString {
 public:
  CString() = default;
  // A null pointer gives an empty string.
  CString(const char* text);  // NOLINT: implicit, as the framework's
  CString(const char* text, int length);
  CString(const std::string& text) : m_text(text) {}  // NOLINT: implicit by design

  int GetLength() const { return static_cast<int>(m_text.size()); }
  bool IsEmpty() const { return m_text.empty(); }
  void Empty() { m_text.clear(); }
  // NUL-terminated; valid until the string next changes.
  const char* GetString() const { return m_text.c_str(); }
  operator const char*() const { return m_text.c_str(); }  // NOLINT: implicit, as the framework's
  // Requires: 0 <= index < GetLength().
  char GetAt(int index) const { return m_text[static_cast<std::size_t>(index)]; }
  char operator[](int index) const { return GetAt(index); }

  CString& operator=(const char* text);
  CString& operator+=(const CString& other);
  CString& operator+=(const char* text);
  CString& operator+=(char c);

  // Replaces the text with the printf-style formatting of the arguments.
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Byte ranges, clamped to the string as the framework clamps them (a negative count is 0, a
  // count past the end stops at the end).
  CString Left(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Right(int count) const;

  // Byte offset of the first ch or sub at or after start (a character boundary), or -1. A byte
  // that is the second half of a two-byte character never matches.
  int Find(char ch, int start = 0) const;
  int Find(const char* sub, int start = 0) const;
  // Byte offset of the last ch, or -1.
  int ReverseFind(char ch) const;

  // ASCII letters only; two-byte characters are left whole.
  CString& MakeUpper();
  CString& MakeLower();
  // Removes leading or trailing white space (space, tab, CR, LF, vertical tab, form feed).
  CString& TrimLeft();
  CString& TrimRight();

 private:
  std::string m_text;
};

// Comparisons are byte-wise (unsigned), as strcmp compares.
bool operator==(const CString& a, const CString& b);
bool operator==(const CString& a, const char* b);
bool operator==(const char* a, const CString& b);
bool operator!=(const CString& a, const CString& b);
bool operator!=(const CString& a, const char* b);
bool operator!=(const char* a, const CString& b);
bool operator<(const CString& a, const CString& b);

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, const char* b);
CString operator+(const char* a, const CString& b);
CString operator+(const CString& a, char b);
CString operator+(char a, const CString& b);

}  // namespace plat
