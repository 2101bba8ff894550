// BSTR storage: a 4-byte length in bytes, the UTF-16 units, a NUL unit. The pointer handed out
// points at the units, so a BSTR reads as a NUL-terminated string too. Plain malloc/free keep a
// BSTR allocated in a control library freeable by its caller, which has its own copy of this
// code.
#include "platform/com/bstr.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/text/gbk.h"

namespace plat {
namespace {

constexpr std::size_t kPrefixBytes = sizeof(std::uint32_t);

std::size_t UnitsUpToNul(LPCOLESTR text) {
  std::size_t length = 0;
  while (text[length] != 0) {
    ++length;
  }
  return length;
}

BSTR Allocate(LPCOLESTR text, std::size_t length) {
  if (length > (std::numeric_limits<std::uint32_t>::max() - 16) / sizeof(OLECHAR)) {
    return nullptr;
  }
  auto* block = static_cast<unsigned char*>(
      std::malloc(kPrefixBytes + (length + 1) * sizeof(OLECHAR)));
  if (block == nullptr) {
    return nullptr;
  }
  std::uint32_t byte_length = static_cast<std::uint32_t>(length * sizeof(OLECHAR));
  std::memcpy(block, &byte_length, kPrefixBytes);
  BSTR units = reinterpret_cast<BSTR>(block + kPrefixBytes);
  if (text != nullptr && length > 0) {
    std::memcpy(units, text, length * sizeof(OLECHAR));
  } else if (length > 0) {
    std::memset(units, 0, length * sizeof(OLECHAR));
  }
  units[length] = 0;
  return units;
}

unsigned char* BlockOf(BSTR text) { return reinterpret_cast<unsigned char*>(text) - kPrefixBytes; }

}  // namespace

BSTR SysAllocString(LPCOLESTR text) {
  if (text == nullptr) {
    return nullptr;
  }
  return Allocate(text, UnitsUpToNul(text));
}

BSTR SysAllocStringLen(LPCOLESTR text, UINT length) { return Allocate(text, length); }

BOOL SysReAllocString(BSTR* target, LPCOLESTR text) {
  if (target == nullptr) {
    return kFalse;
  }
  BSTR copy = text == nullptr ? nullptr : Allocate(text, UnitsUpToNul(text));
  if (text != nullptr && copy == nullptr) {
    return kFalse;
  }
  SysFreeString(*target);
  *target = copy;
  return kTrue;
}

void SysFreeString(BSTR text) {
  if (text != nullptr) {
    std::free(BlockOf(text));
  }
}

UINT SysStringByteLen(BSTR text) {
  if (text == nullptr) {
    return 0;
  }
  std::uint32_t byte_length = 0;
  std::memcpy(&byte_length, BlockOf(text), kPrefixBytes);
  return byte_length;
}

UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

std::u16string_view BstrView(BSTR text) {
  if (text == nullptr) {
    return {};
  }
  return std::u16string_view(text, SysStringLen(text));
}

BSTR BstrFromUtf16(std::u16string_view units) {
  return Allocate(units.empty() ? nullptr : units.data(), units.size());
}

BSTR BstrFromGbk(std::string_view gbk) { return BstrFromUtf16(GbkToUtf16(gbk)); }

std::string GbkFromBstr(BSTR text) { return Utf16ToGbk(BstrView(text)); }

}  // namespace plat
