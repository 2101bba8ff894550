// BSTR, the automation string: UTF-16 units (char16_t; wchar_t is 4 bytes on Linux) preceded by
// their length in bytes and followed by a NUL, so embedded NULs survive. A null BSTR is the
// empty text everywhere. Conversions to and from the components' GBK text live here too.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/win_types.h"

namespace plat {

using OLECHAR = char16_t;
using BSTR = OLECHAR*;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

// A new BSTR holding text up to its NUL; NULL for a NULL text or when memory runs out.
BSTR SysAllocString(LPCOLESTR text);
// A new BSTR of length units copied from text (text NULL: the units are zero).
BSTR SysAllocStringLen(LPCOLESTR text, UINT length);
// Replaces *target with a copy of text, freeing the old one. FALSE when memory runs out (the old
// string is then kept).
BOOL SysReAllocString(BSTR* target, LPCOLESTR text);
// Frees a BSTR from the Sys*Alloc* calls; NULL is ignored.
void SysFreeString(BSTR text);
// The length in units; 0 for NULL.
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

// The units of a BSTR (empty for NULL), embedded NULs included.
std::u16string_view BstrView(BSTR text);
// A new BSTR holding units; NULL only when memory runs out.
BSTR BstrFromUtf16(std::u16string_view units);
// Text in the ANSI code page (GBK) as a new BSTR, and back; a character GBK cannot hold becomes
// "?", as Windows' conversion does.
BSTR BstrFromGbk(std::string_view gbk);
std::string GbkFromBstr(BSTR text);

// Owns one BSTR and frees it. Moves, never copies implicitly.
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(std::u16string_view units) : m_text(BstrFromUtf16(units)) {}
  static Bstr FromGbk(std::string_view gbk) { return Attached(BstrFromGbk(gbk)); }
  // Takes ownership of text.
  static Bstr Attached(BSTR text) {
    Bstr result;
    result.m_text = text;
    return result;
  }
  Bstr(Bstr&& other) noexcept : m_text(other.Detach()) {}
  Bstr& operator=(Bstr&& other) noexcept {
    if (this != &other) {
      Reset(other.Detach());
    }
    return *this;
  }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  ~Bstr() { SysFreeString(m_text); }

  BSTR get() const { return m_text; }
  // The address to pass as a BSTR* out-parameter; frees the current string first.
  BSTR* Receive() {
    Reset(nullptr);
    return &m_text;
  }
  BSTR Detach() {
    BSTR text = m_text;
    m_text = nullptr;
    return text;
  }
  void Reset(BSTR text) {
    SysFreeString(m_text);
    m_text = text;
  }
  Bstr Copy() const { return Bstr(BstrView(m_text)); }
  std::u16string_view view() const { return BstrView(m_text); }
  std::string ToGbk() const { return GbkFromBstr(m_text); }
  UINT length() const { return SysStringLen(m_text); }

 private:
  BSTR m_text = nullptr;
};

}  // namespace plat
