// GUID, the 128-bit identifier of COM classes, interfaces, type libraries and categories, with
// its registry form "{A1B311EC-0F6B-48EC-816D-105088A17D9B}" (upper-case hex, as Windows writes
// the key names). GuidLiteral parses that form at compile time, so a mistyped constant does not
// build.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace plat {

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};

using IID = GUID;
using CLSID = GUID;
using CATID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

constexpr bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) {
    return false;
  }
  for (int i = 0; i < 8; ++i) {
    if (a.Data4[i] != b.Data4[i]) {
      return false;
    }
  }
  return true;
}
constexpr bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
// An arbitrary strict order, so GUIDs can key a std::map.
bool operator<(const GUID& a, const GUID& b);

inline constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

namespace detail {

constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// Reads `digits` hex digits at text[pos]; -1 when one is not a hex digit.
constexpr long long HexField(std::string_view text, std::size_t pos, int digits) {
  long long value = 0;
  for (int i = 0; i < digits; ++i) {
    int digit = HexDigit(text[pos + static_cast<std::size_t>(i)]);
    if (digit < 0) {
      return -1;
    }
    value = value * 16 + digit;
  }
  return value;
}

// The GUID of "{8-4-4-4-12}" (braces optional); nullopt for any other shape.
constexpr std::optional<GUID> ParseGuidText(std::string_view text) {
  if (text.size() == 38) {
    if (text.front() != '{' || text.back() != '}') {
      return std::nullopt;
    }
    text = text.substr(1, 36);
  }
  if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' ||
      text[23] != '-') {
    return std::nullopt;
  }
  long long d1 = HexField(text, 0, 8);
  long long d2 = HexField(text, 9, 4);
  long long d3 = HexField(text, 14, 4);
  if (d1 < 0 || d2 < 0 || d3 < 0) {
    return std::nullopt;
  }
  GUID guid{static_cast<std::uint32_t>(d1), static_cast<std::uint16_t>(d2),
            static_cast<std::uint16_t>(d3), {0, 0, 0, 0, 0, 0, 0, 0}};
  constexpr std::size_t kBytePositions[8] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (int i = 0; i < 8; ++i) {
    long long byte = HexField(text, kBytePositions[i], 2);
    if (byte < 0) {
      return std::nullopt;
    }
    guid.Data4[i] = static_cast<std::uint8_t>(byte);
  }
  return guid;
}

}  // namespace detail

// A GUID constant from its registry form. Requires: a well-formed text (a malformed one fails
// to compile when the result is constexpr, and throws otherwise).
constexpr GUID GuidLiteral(std::string_view text) {
  std::optional<GUID> guid = detail::ParseGuidText(text);
  if (!guid) {
    throw std::invalid_argument("malformed GUID literal");
  }
  return *guid;
}

// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in either case, braces optional; nullopt for
// any other text.
std::optional<GUID> ParseGuid(std::string_view text);
// The registry form: braces, upper-case hex.
std::string FormatGuid(const GUID& guid);

}  // namespace plat
