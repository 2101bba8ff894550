// VariantChangeType: conversion between the automation types the suite passes, following the
// rules Windows applies in the en-US locale (decimal point ".", round half to even, "True" and
// "False" accepted as text for booleans, an object converted through its value property).
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace plat {
namespace {

constexpr int kMaxDepth = 4;

bool EqualsNoCaseAscii(std::u16string_view a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != 0; ++i) {
    char16_t ca = a[i];
    char cb = b[i];
    if (ca >= u'A' && ca <= u'Z') {
      ca = static_cast<char16_t>(ca - u'A' + u'a');
    }
    if (cb >= 'A' && cb <= 'Z') {
      cb = static_cast<char>(cb - 'A' + 'a');
    }
    if (ca != static_cast<char16_t>(cb)) {
      return false;
    }
  }
  return i == a.size() && b[i] == 0;
}

std::u16string_view Trim(std::u16string_view text) {
  auto is_space = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  while (!text.empty() && is_space(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && is_space(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// A number written as text: optional sign, digits with an optional decimal point, an optional
// exponent. Anything else (including "") is DISP_E_TYPEMISMATCH.
HRESULT ParseNumber(std::u16string_view text, double* number) {
  text = Trim(text);
  std::string ascii;
  bool seen_digit = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    bool ok = (c >= u'0' && c <= u'9') || c == u'.' || c == u'e' || c == u'E' || c == u'+' ||
              c == u'-';
    if (!ok) {
      return DISP_E_TYPEMISMATCH;
    }
    seen_digit = seen_digit || (c >= u'0' && c <= u'9');
    ascii.push_back(static_cast<char>(c));
  }
  if (!seen_digit) {
    return DISP_E_TYPEMISMATCH;
  }
  const char* begin = ascii.c_str();
  char* end = nullptr;
  errno = 0;
  double value = std::strtod(begin, &end);
  if (end != begin + ascii.size()) {
    return DISP_E_TYPEMISMATCH;
  }
  if (errno == ERANGE && std::isinf(value)) {
    return DISP_E_OVERFLOW;
  }
  *number = value;
  return S_OK;
}

template <typename T>
HRESULT RoundToInteger(double value, T* result) {
  if (std::isnan(value)) {
    return DISP_E_OVERFLOW;
  }
  double rounded = std::nearbyint(value);
  if (rounded < static_cast<double>(std::numeric_limits<T>::min()) ||
      rounded > static_cast<double>(std::numeric_limits<T>::max())) {
    return DISP_E_OVERFLOW;
  }
  *result = static_cast<T>(rounded);
  return S_OK;
}

std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::u16string FormatDouble(double value) {
  char buffer[40];
  std::snprintf(buffer, sizeof(buffer), "%.15G", value);
  std::string text = buffer;
  // "1E+20" and "1E-05" as Windows writes them; printf already gives two exponent digits.
  return Widen(text);
}

// The numeric value of a non-text, non-object source; false when it has none.
bool NumericValue(const VARIANT& v, double* number) {
  switch (v.vt) {
    case VT_EMPTY:
      *number = 0;
      return true;
    case VT_I2:
      *number = v.iVal;
      return true;
    case VT_BOOL:
      *number = v.boolVal != 0 ? -1 : 0;
      return true;
    case VT_I4:
      *number = v.lVal;
      return true;
    case VT_UI1:
      *number = v.bVal;
      return true;
    case VT_R4:
      *number = v.fltVal;
      return true;
    case VT_R8:
    case VT_DATE:
      *number = v.dblVal;
      return true;
    default:
      return false;
  }
}

HRESULT ChangeType(VARIANT* out, const VARIANT& source, USHORT flags, VARTYPE vt, int depth);

// The referenced value of a BYREF source, borrowed (not owned).
HRESULT Dereference(const VARIANT& source, VARIANT* value) {
  VariantInit(value);
  if (source.byref == nullptr) {
    return E_INVALIDARG;
  }
  VARTYPE base = static_cast<VARTYPE>(source.vt & ~VT_BYREF);
  switch (base) {
    case VT_VARIANT:
      *value = *source.pvarVal;
      return S_OK;
    case VT_I2:
    case VT_BOOL:
      value->iVal = *source.piVal;
      break;
    case VT_I4:
      value->lVal = *source.plVal;
      break;
    case VT_R8:
    case VT_DATE:
      value->dblVal = *source.pdblVal;
      break;
    case VT_BSTR:
      value->bstrVal = *source.pbstrVal;
      break;
    case VT_DISPATCH:
      value->pdispVal = *source.ppdispVal;
      break;
    case VT_UNKNOWN:
      value->punkVal = *source.ppunkVal;
      break;
    default:
      return DISP_E_BADVARTYPE;
  }
  value->vt = base;
  return S_OK;
}

// The value property (DISPID 0) of an object, into *value (owned).
HRESULT ValueProperty(const VARIANT& source, VARIANT* value) {
  IDispatch* dispatch = nullptr;
  if (source.vt == VT_DISPATCH) {
    dispatch = source.pdispVal;
    if (dispatch != nullptr) {
      dispatch->AddRef();
    }
  } else if (source.punkVal != nullptr) {
    if (FAILED(source.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) {
      return DISP_E_TYPEMISMATCH;
    }
  }
  if (dispatch == nullptr) {
    return DISP_E_TYPEMISMATCH;
  }
  DISPPARAMS no_arguments{nullptr, nullptr, 0, 0};
  VariantInit(value);
  HRESULT hr = dispatch->Invoke(DISPID_VALUE, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                                &no_arguments, value, nullptr, nullptr);
  dispatch->Release();
  if (FAILED(hr)) {
    VariantClear(value);
    return DISP_E_TYPEMISMATCH;
  }
  return S_OK;
}

HRESULT ToText(const VARIANT& v, USHORT flags, VARIANT* out) {
  if (v.vt == VT_BSTR && v.bstrVal == nullptr) {
    // A text to a text is a copy, and a copy of a null BSTR is null.
    out->bstrVal = nullptr;
    out->vt = VT_BSTR;
    return S_OK;
  }
  std::u16string text;
  double number = 0;
  if (v.vt == VT_BSTR) {
    text = BstrView(v.bstrVal);
  } else if (v.vt == VT_BOOL) {
    bool truth = v.boolVal != 0;
    text = (flags & VARIANT_ALPHABOOL) != 0 ? (truth ? u"True" : u"False") : (truth ? u"-1" : u"0");
  } else if (v.vt == VT_EMPTY) {
    text.clear();
  } else if (v.vt == VT_I2 || v.vt == VT_I4 || v.vt == VT_UI1) {
    NumericValue(v, &number);
    text = Widen(std::to_string(static_cast<long long>(number)));
  } else if (NumericValue(v, &number)) {
    text = FormatDouble(number);
  } else {
    return DISP_E_TYPEMISMATCH;
  }
  out->bstrVal = BstrFromUtf16(text);
  if (out->bstrVal == nullptr) {
    return E_OUTOFMEMORY;
  }
  out->vt = VT_BSTR;
  return S_OK;
}

HRESULT ToNumber(const VARIANT& v, VARTYPE vt, VARIANT* out) {
  double number = 0;
  if (v.vt == VT_BSTR) {
    std::u16string_view text = BstrView(v.bstrVal);
    if (vt == VT_BOOL && (EqualsNoCaseAscii(Trim(text), "true") ||
                          EqualsNoCaseAscii(Trim(text), "false"))) {
      number = EqualsNoCaseAscii(Trim(text), "true") ? -1 : 0;
    } else {
      HRESULT hr = ParseNumber(text, &number);
      if (FAILED(hr)) {
        return hr;
      }
    }
  } else if (!NumericValue(v, &number)) {
    return DISP_E_TYPEMISMATCH;
  }
  HRESULT hr = S_OK;
  switch (vt) {
    case VT_I2:
      hr = RoundToInteger<SHORT>(number, &out->iVal);
      break;
    case VT_I4:
      hr = RoundToInteger<LONG>(number, &out->lVal);
      break;
    case VT_R8:
      out->dblVal = number;
      break;
    case VT_BOOL:
      out->boolVal = number != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    default:
      return DISP_E_BADVARTYPE;
  }
  if (SUCCEEDED(hr)) {
    out->vt = vt;
  }
  return hr;
}

HRESULT ChangeType(VARIANT* out, const VARIANT& source, USHORT flags, VARTYPE vt, int depth) {
  if (depth > kMaxDepth) {
    return DISP_E_TYPEMISMATCH;
  }
  if ((source.vt & VT_BYREF) != 0) {
    VARIANT value;
    HRESULT hr = Dereference(source, &value);
    if (FAILED(hr)) {
      return hr;
    }
    return ChangeType(out, value, flags, vt, depth + 1);
  }
  if (vt == VT_EMPTY) {
    return S_OK;
  }
  if (source.vt == VT_NULL || vt == VT_NULL) {
    if (source.vt == VT_NULL || source.vt == VT_EMPTY) {
      if (vt == VT_NULL) {
        out->vt = VT_NULL;
        return S_OK;
      }
    }
    return DISP_E_TYPEMISMATCH;
  }
  bool object_source = source.vt == VT_DISPATCH || source.vt == VT_UNKNOWN;
  if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
    if (!object_source || source.punkVal == nullptr) {
      return DISP_E_TYPEMISMATCH;
    }
    if (vt == VT_UNKNOWN || source.vt == VT_DISPATCH) {
      source.punkVal->AddRef();
      out->punkVal = source.punkVal;
    } else if (FAILED(source.punkVal->QueryInterface(IID_IDispatch,
                                                     reinterpret_cast<void**>(&out->pdispVal)))) {
      return DISP_E_TYPEMISMATCH;
    }
    out->vt = vt;
    return S_OK;
  }
  if (object_source) {
    if ((flags & VARIANT_NOVALUEPROP) != 0) {
      return DISP_E_TYPEMISMATCH;
    }
    VARIANT value;
    HRESULT hr = ValueProperty(source, &value);
    if (FAILED(hr)) {
      return hr;
    }
    hr = ChangeType(out, value, flags, vt, depth + 1);
    VariantClear(&value);
    return hr;
  }
  if (source.vt == VT_ERROR) {
    return DISP_E_TYPEMISMATCH;
  }
  switch (vt) {
    case VT_BSTR:
      return ToText(source, flags, out);
    case VT_I2:
    case VT_I4:
    case VT_R8:
    case VT_BOOL:
      return ToNumber(source, vt, out);
    default:
      return DISP_E_BADVARTYPE;
  }
}

}  // namespace

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, USHORT flags, VARTYPE vt) {
  if (dest == nullptr || source == nullptr) {
    return E_INVALIDARG;
  }
  VARIANT converted;
  VariantInit(&converted);
  HRESULT hr = ChangeType(&converted, *source, flags, vt, 0);
  if (FAILED(hr)) {
    VariantClear(&converted);
    return hr;
  }
  hr = VariantClear(dest);
  if (FAILED(hr)) {
    VariantClear(&converted);
    return hr;
  }
  *dest = converted;
  return S_OK;
}

}  // namespace plat
