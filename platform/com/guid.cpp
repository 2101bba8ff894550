// GUID parsing and formatting in registry form.
#include "platform/com/guid.h"

#include <cstdio>
#include <tuple>

namespace plat {

bool operator<(const GUID& a, const GUID& b) {
  auto key = [](const GUID& g) {
    std::uint64_t tail = 0;
    for (std::uint8_t byte : g.Data4) {
      tail = (tail << 8) | byte;
    }
    return std::make_tuple(g.Data1, g.Data2, g.Data3, tail);
  };
  return key(a) < key(b);
}

std::optional<GUID> ParseGuid(std::string_view text) { return detail::ParseGuidText(text); }

std::string FormatGuid(const GUID& guid) {
  char buffer[40];
  std::snprintf(buffer, sizeof(buffer), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(guid.Data1), static_cast<unsigned>(guid.Data2),
                static_cast<unsigned>(guid.Data3), guid.Data4[0], guid.Data4[1], guid.Data4[2],
                guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  return buffer;
}

}  // namespace plat
