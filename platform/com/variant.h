// VARIANT, the automation value, with the types pages and components pass (EMPTY, NULL, I2, I4,
// R8, BOOL, BSTR, DISPATCH, UNKNOWN, ERROR and BYREF forms), its life cycle (VariantInit,
// VariantClear, VariantCopy) and VariantChangeType-style conversion. Components read an argument
// "as text" or "as a number" through the Read* helpers, which convert a copy and never touch the
// caller's value.
#pragma once

#include <cstdint>
#include <string>

#include "platform/com/bstr.h"
#include "platform/com/hresult.h"

namespace plat {

class IUnknown;
class IDispatch;

using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
using DATE = double;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_NULL = 1;
constexpr VARTYPE VT_I2 = 2;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_R4 = 4;
constexpr VARTYPE VT_R8 = 5;
constexpr VARTYPE VT_DATE = 7;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_DISPATCH = 9;
constexpr VARTYPE VT_ERROR = 10;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_VARIANT = 12;
constexpr VARTYPE VT_UNKNOWN = 13;
constexpr VARTYPE VT_UI1 = 17;
constexpr VARTYPE VT_HRESULT = 25;
constexpr VARTYPE VT_VOID = 24;
constexpr VARTYPE VT_BYREF = 0x4000;
constexpr VARTYPE VT_TYPEMASK = 0x0FFF;

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    SHORT iVal;
    LONG lVal;
    BYTE bVal;
    float fltVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    DATE date;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SHORT* piVal;
    LONG* plVal;
    double* pdblVal;
    VARIANT_BOOL* pboolVal;
    BSTR* pbstrVal;
    IUnknown** ppunkVal;
    IDispatch** ppdispVal;
    VARIANT* pvarVal;
    void* byref;
  };
};
using VARIANTARG = VARIANT;

// VariantChangeType flags.
constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
constexpr USHORT VARIANT_ALPHABOOL = 0x02;  // VT_BOOL to text gives "True"/"False", not "-1"/"0"

// Sets vt to VT_EMPTY without looking at the old content.
void VariantInit(VARIANT* value);
// Frees what value owns (a BSTR, a reference on an interface; nothing for BYREF forms) and
// leaves it VT_EMPTY. DISP_E_BADVARTYPE (value untouched) for a type this layer does not know.
HRESULT VariantClear(VARIANT* value);
// Clears dest, then makes it an independent copy of source (BSTRs duplicated, interfaces
// AddRef'd, BYREF forms copied as references). dest == source is allowed and changes nothing.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* source);
// As VariantCopy, but a BYREF source is copied as the value it points to.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* source);

// Converts source (a BYREF source is read through its reference) to type vt into dest, as
// Windows' VariantChangeType does in the en-US locale: numbers to text in decimal, text to
// numbers when it reads as one (else DISP_E_TYPEMISMATCH), out of range DISP_E_OVERFLOW, VT_NULL
// to anything but VT_NULL DISP_E_TYPEMISMATCH, VT_EMPTY to 0, "" or False, an object through its
// value property (DISPID 0). Fractions round half to even. dest may be source; on failure dest
// is left as it was. Target types: EMPTY, NULL, I2, I4, R8, BOOL, BSTR, DISPATCH, UNKNOWN.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, USHORT flags, VARTYPE vt);

// The value of source read as text (GBK) / UTF-16 / a 16-bit or 32-bit integer / a double:
// a converted copy; "" or 0 when it cannot be converted. source itself is never changed.
std::string ReadGbk(const VARIANT& source);
std::u16string ReadUtf16(const VARIANT& source);
SHORT ReadI2(const VARIANT& source);
LONG ReadI4(const VARIANT& source);
double ReadR8(const VARIANT& source);

// Owns one VARIANT and clears it. Moves, never copies implicitly.
class Variant {
 public:
  Variant() { VariantInit(&m_value); }
  explicit Variant(SHORT value) : Variant() { SetI2(value); }
  explicit Variant(LONG value) : Variant() { SetI4(value); }
  explicit Variant(double value) : Variant() { SetR8(value); }
  explicit Variant(std::u16string_view text) : Variant() { SetUtf16(text); }
  static Variant FromGbk(std::string_view gbk) {
    Variant result;
    result.SetGbk(gbk);
    return result;
  }
  static Variant FromBool(bool value) {
    Variant result;
    result.m_value.vt = VT_BOOL;
    result.m_value.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return result;
  }
  Variant(Variant&& other) noexcept : m_value(other.m_value) { VariantInit(&other.m_value); }
  Variant& operator=(Variant&& other) noexcept {
    if (this != &other) {
      VariantClear(&m_value);
      m_value = other.m_value;
      VariantInit(&other.m_value);
    }
    return *this;
  }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  ~Variant() { VariantClear(&m_value); }

  VARIANT* get() { return &m_value; }
  const VARIANT* get() const { return &m_value; }
  VARIANT& operator*() { return m_value; }
  const VARIANT& operator*() const { return m_value; }
  VARIANT* operator->() { return &m_value; }
  const VARIANT* operator->() const { return &m_value; }
  VARTYPE vt() const { return m_value.vt; }

  void Clear() { VariantClear(&m_value); }
  void SetI2(SHORT value) {
    Clear();
    m_value.vt = VT_I2;
    m_value.iVal = value;
  }
  void SetI4(LONG value) {
    Clear();
    m_value.vt = VT_I4;
    m_value.lVal = value;
  }
  void SetR8(double value) {
    Clear();
    m_value.vt = VT_R8;
    m_value.dblVal = value;
  }
  void SetUtf16(std::u16string_view text) {
    Clear();
    m_value.vt = VT_BSTR;
    m_value.bstrVal = BstrFromUtf16(text);
  }
  void SetGbk(std::string_view gbk) {
    Clear();
    m_value.vt = VT_BSTR;
    m_value.bstrVal = BstrFromGbk(gbk);
  }
  // A VT_BYREF|VT_VARIANT reference to target (not owned), as script engines pass variables.
  void SetReference(VARIANT* target) {
    Clear();
    m_value.vt = VT_BYREF | VT_VARIANT;
    m_value.pvarVal = target;
  }
  VARIANT Detach() {
    VARIANT value = m_value;
    VariantInit(&m_value);
    return value;
  }

 private:
  VARIANT m_value;
};

}  // namespace plat
