// Encoding of VARIANT values for local-server calls.
#include "platform/com/local/marshal_value.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace plat {
namespace {

// A bit copy, not a conversion, so NaN payloads and -0.0 cross unchanged.
std::uint64_t DoubleBits(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}

double DoubleFromBits(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

// Follows only VT_BYREF|VT_VARIANT, and only one level. A null pvarVal is returned as nullptr,
// which WriteVariant turns into E_POINTER. Typed references are read in WriteVariant itself.
const VARIANT* Dereferenced(const VARIANT& value) {
  if (value.vt == (VT_BYREF | VT_VARIANT)) {
    return value.pvarVal;
  }
  return &value;
}

// Layout: a presence byte (1 for non-null), the unit count as U32, then the units. Null and empty
// text both have count 0 and differ only in the flag.
void WriteBstr(wire::ByteWriter& writer, BSTR text) {
  writer.U8(text != nullptr ? 1 : 0);
  std::u16string_view units = BstrView(text);
  writer.U32(static_cast<std::uint32_t>(units.size()));
  writer.Units(units.data(), units.size());
}

// Units of a little-endian host at an aligned place in the frame become the string in one copy.
BSTR ReadBstrUnits(wire::ByteReader& reader, std::uint32_t length) {
  // Zero units still allocate an empty BSTR, so present-but-empty text does not come back as null.
  if (length == 0) {
    return SysAllocStringLen(nullptr, 0);
  }
  // The byte count is computed in size_t, so a large 32-bit length cannot wrap. Take yields
  // nullptr when fewer bytes remain.
  const std::uint8_t* units = reader.Take(std::size_t{length} * sizeof(OLECHAR));
  if (units == nullptr) {
    return nullptr;
  }
  bool in_place = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ &&
                  reinterpret_cast<std::uintptr_t>(units) % alignof(OLECHAR) == 0;
  if (in_place) {
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(units), length);
  }
  BSTR text = SysAllocStringLen(nullptr, length);
  if (text == nullptr) {
    return nullptr;
  }
  // Unaligned units, or a big-endian host, go through a ByteReader over the same bytes, and its
  // Units does the per-unit conversion. The result can be ignored because the span holds exactly
  // length units.
  wire::ByteReader copy(units, std::size_t{length} * sizeof(OLECHAR));
  static_cast<void>(copy.Units(text, length));
  return text;
}

}  // namespace

HRESULT WriteVariant(wire::ByteWriter& writer, const VARIANT& value) {
  const VARIANT* v = Dereferenced(value);
  if (v == nullptr) {
    return E_POINTER;
  }
  VARTYPE vt = v->vt;
  bool by_reference = (vt & VT_BYREF) != 0;
  VARTYPE base = static_cast<VARTYPE>(vt & ~VT_BYREF);
  // A typed reference with a null target is refused before anything is written.
  if (by_reference && v->byref == nullptr) {
    return E_POINTER;
  }
  // Check before writing, so a refused value leaves nothing half-written behind.
  switch (base) {
    case VT_EMPTY:
    case VT_NULL:
      // A reference to EMPTY or NULL has nothing to point at and is refused.
      if (by_reference) {
        return DISP_E_BADVARTYPE;
      }
      break;
    case VT_I2:
    case VT_BOOL:
    case VT_I4:
    case VT_ERROR:
    case VT_UI1:
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_BSTR:
      break;
    default:
      return DISP_E_BADVARTYPE;
  }
  // The tag is written without VT_BYREF, so the reader never sees a reference and always builds a
  // plain value.
  writer.U16(base);
  switch (base) {
    case VT_EMPTY:
    case VT_NULL:
      return S_OK;
    case VT_I2:
      writer.U16(static_cast<std::uint16_t>(by_reference ? *v->piVal : v->iVal));
      return S_OK;
    case VT_BOOL:
      writer.U16(static_cast<std::uint16_t>(by_reference ? *v->pboolVal : v->boolVal));
      return S_OK;
    case VT_I4:
    case VT_ERROR:
      writer.U32(static_cast<std::uint32_t>(by_reference ? *v->plVal : v->lVal));
      return S_OK;
    case VT_UI1:
      // BYTE and float references have no typed pointer used here, so they are read through byref.
      writer.U8(by_reference ? *static_cast<const BYTE*>(v->byref) : v->bVal);
      return S_OK;
    case VT_R4: {
      float f = by_reference ? *static_cast<const float*>(v->byref) : v->fltVal;
      std::uint32_t bits;
      std::memcpy(&bits, &f, sizeof(bits));
      writer.U32(bits);
      return S_OK;
    }
    case VT_R8:
    case VT_DATE:
      writer.U64(DoubleBits(by_reference ? *v->pdblVal : v->dblVal));
      return S_OK;
    case VT_BSTR:
      WriteBstr(writer, by_reference ? *v->pbstrVal : v->bstrVal);
      return S_OK;
    default:
      return DISP_E_BADVARTYPE;
  }
}

// out->vt is set only on success, so every failed path leaves VT_EMPTY. Scalar reads past the end
// are not checked one by one: the reader.ok() check after the switch catches them.
bool ReadVariant(wire::ByteReader& reader, VARIANT* out) {
  VariantInit(out);
  VARTYPE vt = reader.U16();
  if (!reader.ok()) {
    return false;
  }
  switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
      break;
    case VT_I2:
      out->iVal = static_cast<SHORT>(reader.U16());
      break;
    case VT_BOOL:
      out->boolVal = static_cast<VARIANT_BOOL>(reader.U16());
      break;
    case VT_I4:
    case VT_ERROR:
      out->lVal = static_cast<LONG>(reader.U32());
      break;
    case VT_UI1:
      out->bVal = reader.U8();
      break;
    case VT_R4: {
      std::uint32_t bits = reader.U32();
      std::memcpy(&out->fltVal, &bits, sizeof(bits));
      break;
    }
    case VT_R8:
    case VT_DATE:
      out->dblVal = DoubleFromBits(reader.U64());
      break;
    case VT_BSTR: {
      std::uint8_t present = reader.U8();
      std::uint32_t length = reader.U32();
      // The flag must be 0 or 1, a null text must have length 0, and the length is checked against
      // what remains before ReadBstrUnits allocates.
      if (present > 1 || !reader.CanRead(length, 2) || (present == 0 && length != 0)) {
        return false;
      }
      if (present == 0) {
        out->bstrVal = nullptr;
        break;
      }
      out->bstrVal = ReadBstrUnits(reader, length);
      if (out->bstrVal == nullptr) {
        return false;
      }
      break;
    }
    default:
      return false;
  }
  if (!reader.ok()) {
    VariantClear(out);
    return false;
  }
  out->vt = vt;
  return true;
}

// taken is moved into a local first, so it is left empty on every path, the early E_POINTER
// returns included.
HRESULT StoreVariant(VARIANT* slot, Variant&& taken) {
  Variant value = std::move(taken);
  if (slot == nullptr) {
    return E_POINTER;
  }
  if (slot->vt == (VT_BYREF | VT_VARIANT)) {
    if (slot->pvarVal == nullptr) {
      return E_POINTER;
    }
    VariantClear(slot->pvarVal);
    *slot->pvarVal = value.Detach();
    return S_OK;
  }
  if ((slot->vt & VT_BYREF) != 0) {
    // A typed reference (VT_BYREF|VT_BSTR ...) keeps its type: the value is converted to it.
    if (slot->byref == nullptr) {
      return E_POINTER;
    }
    VARTYPE base = static_cast<VARTYPE>(slot->vt & ~VT_BYREF);
    Variant converted;
    HRESULT hr = S_OK;
    // Same type: moved without a copy. Otherwise VariantChangeType converts it. For example, VT_I4
    // 42 stored into VT_BYREF|VT_BSTR becomes the text "42".
    if (value.vt() == base) {
      converted = std::move(value);
    } else {
      hr = VariantChangeType(converted.get(), value.get(), 0, base);
    }
    switch (base) {
      case VT_BSTR:
        // The old text is freed first. A failed conversion leaves the target null and returns the
        // conversion's error.
        SysFreeString(*slot->pbstrVal);
        *slot->pbstrVal = SUCCEEDED(hr) ? converted.Detach().bstrVal : nullptr;
        return hr;
      case VT_I2:
        *slot->piVal = SUCCEEDED(hr) ? converted->iVal : 0;
        return hr;
      case VT_I4:
        *slot->plVal = SUCCEEDED(hr) ? converted->lVal : 0;
        return hr;
      case VT_R8:
        *slot->pdblVal = SUCCEEDED(hr) ? converted->dblVal : 0;
        return hr;
      case VT_BOOL:
        *slot->pboolVal = SUCCEEDED(hr) ? converted->boolVal : VARIANT_FALSE;
        return hr;
      // Other typed references are refused without touching their target.
      default:
        return DISP_E_BADVARTYPE;
    }
  }
  // The slot's old content is freed before the new value takes its place.
  VariantClear(slot);
  *slot = value.Detach();
  return S_OK;
}

}  // namespace plat
