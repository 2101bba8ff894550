// The Windows scalar types and constants that the suite's Windows-shaped code is written with.
#pragma once

#include <cstdint>

namespace plat {

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using LSTATUS = LONG;
using UINT = unsigned int;
using HANDLE = void*;

constexpr BOOL kTrue = 1;
constexpr BOOL kFalse = 0;

// Message-box results.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

}  // namespace plat
