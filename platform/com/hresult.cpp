// HRESULT text for messages.
#include "platform/com/hresult.h"

#include <cstdio>

namespace plat {

std::string HresultText(HRESULT hr) {
  char buffer[16];
  std::snprintf(buffer, sizeof(buffer), "0x%08X", static_cast<unsigned>(hr));
  return buffer;
}

}  // namespace plat
