// VARIANT life cycle: init, clear, copy, and the Read* helpers that convert a copy.
#include "platform/com/variant.h"

#include "platform/com/unknown.h"

namespace plat {
namespace {

bool IsKnownValueType(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_BOOL:
    case VT_UNKNOWN:
    case VT_UI1:
      return true;
    default:
      return false;
  }
}

bool IsKnownType(VARTYPE vt) {
  if ((vt & VT_BYREF) != 0) {
    VARTYPE base = static_cast<VARTYPE>(vt & ~VT_BYREF);
    return base == VT_VARIANT || (IsKnownValueType(base) && base != VT_EMPTY && base != VT_NULL);
  }
  return IsKnownValueType(vt);
}

}  // namespace

void VariantInit(VARIANT* value) {
  if (value != nullptr) {
    value->vt = VT_EMPTY;
    value->wReserved1 = 0;
    value->wReserved2 = 0;
    value->wReserved3 = 0;
    value->dblVal = 0;
  }
}

HRESULT VariantClear(VARIANT* value) {
  if (value == nullptr) {
    return E_INVALIDARG;
  }
  if (!IsKnownType(value->vt)) {
    return DISP_E_BADVARTYPE;
  }
  switch (value->vt) {
    case VT_BSTR:
      SysFreeString(value->bstrVal);
      break;
    case VT_DISPATCH:
      if (value->pdispVal != nullptr) {
        value->pdispVal->Release();
      }
      break;
    case VT_UNKNOWN:
      if (value->punkVal != nullptr) {
        value->punkVal->Release();
      }
      break;
    default:
      break;
  }
  VariantInit(value);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* source) {
  if (dest == nullptr || source == nullptr) {
    return E_INVALIDARG;
  }
  if (dest == source) {
    return S_OK;
  }
  if (!IsKnownType(source->vt)) {
    return DISP_E_BADVARTYPE;
  }
  VARIANT copy = *source;
  if (source->vt == VT_BSTR && source->bstrVal != nullptr) {
    copy.bstrVal = BstrFromUtf16(BstrView(source->bstrVal));
    if (copy.bstrVal == nullptr) {
      return E_OUTOFMEMORY;
    }
  } else if (source->vt == VT_DISPATCH && source->pdispVal != nullptr) {
    source->pdispVal->AddRef();
  } else if (source->vt == VT_UNKNOWN && source->punkVal != nullptr) {
    source->punkVal->AddRef();
  }
  HRESULT cleared = VariantClear(dest);
  if (FAILED(cleared)) {
    VariantClear(&copy);
    return cleared;
  }
  *dest = copy;
  return S_OK;
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* source) {
  if (dest == nullptr || source == nullptr) {
    return E_INVALIDARG;
  }
  if ((source->vt & VT_BYREF) == 0) {
    return VariantCopy(dest, source);
  }
  if (!IsKnownType(source->vt) || source->byref == nullptr) {
    return source->byref == nullptr ? E_INVALIDARG : DISP_E_BADVARTYPE;
  }
  VARIANT value;
  VariantInit(&value);
  VARTYPE base = static_cast<VARTYPE>(source->vt & ~VT_BYREF);
  switch (base) {
    case VT_VARIANT:
      if ((source->pvarVal->vt & VT_BYREF) != 0) {
        return E_INVALIDARG;
      }
      value = *source->pvarVal;
      break;
    case VT_I2:
    case VT_BOOL:
      value.iVal = *source->piVal;
      break;
    case VT_I4:
    case VT_ERROR:
      value.lVal = *source->plVal;
      break;
    case VT_R4:
      value.fltVal = *static_cast<float*>(source->byref);
      break;
    case VT_R8:
    case VT_DATE:
      value.dblVal = *source->pdblVal;
      break;
    case VT_UI1:
      value.bVal = *static_cast<BYTE*>(source->byref);
      break;
    case VT_BSTR:
      value.bstrVal = *source->pbstrVal;
      break;
    case VT_DISPATCH:
      value.pdispVal = *source->ppdispVal;
      break;
    case VT_UNKNOWN:
      value.punkVal = *source->ppunkVal;
      break;
    default:
      return DISP_E_BADVARTYPE;
  }
  if (base != VT_VARIANT) {
    value.vt = base;
  }
  // value borrows the referenced content; VariantCopy makes dest its own copy.
  VARIANT copy;
  VariantInit(&copy);
  HRESULT hr = VariantCopy(&copy, &value);
  if (FAILED(hr)) {
    return hr;
  }
  hr = VariantClear(dest);
  if (FAILED(hr)) {
    VariantClear(&copy);
    return hr;
  }
  *dest = copy;
  return S_OK;
}

namespace {

template <typename T>
T ReadAs(const VARIANT& source, VARTYPE vt, T (*take)(const VARIANT&), T fallback) {
  Variant converted;
  if (FAILED(VariantChangeType(converted.get(), &source, 0, vt))) {
    return fallback;
  }
  return take(*converted);
}

}  // namespace

std::string ReadGbk(const VARIANT& source) {
  return ReadAs<std::string>(source, VT_BSTR, [](const VARIANT& v) { return GbkFromBstr(v.bstrVal); },
                             std::string());
}

std::u16string ReadUtf16(const VARIANT& source) {
  return ReadAs<std::u16string>(
      source, VT_BSTR, [](const VARIANT& v) { return std::u16string(BstrView(v.bstrVal)); },
      std::u16string());
}

SHORT ReadI2(const VARIANT& source) {
  return ReadAs<SHORT>(source, VT_I2, [](const VARIANT& v) { return v.iVal; }, 0);
}

LONG ReadI4(const VARIANT& source) {
  return ReadAs<LONG>(source, VT_I4, [](const VARIANT& v) { return v.lVal; }, 0);
}

double ReadR8(const VARIANT& source) {
  return ReadAs<double>(source, VT_R8, [](const VARIANT& v) { return v.dblVal; }, 0.0);
}

}  // namespace plat
