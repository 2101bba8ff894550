#include "platform/machine/plain_file_name.h"

#include "platform/text/gbk.h"

namespace plat {
namespace {

constexpr std::size_t kMaxNameBytes = 200;

// Windows takes the part before the first dot, blanks at its end ignored, for a device.
bool IsDeviceName(const std::string& name) {
  std::string base = GbkAsciiLower(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') {
    base.pop_back();
  }
  static const char* const kDevices[] = {"con", "prn", "aux", "nul", "clock$", "conin$", "conout$"};
  for (const char* device : kDevices) {
    if (base == device) {
      return true;
    }
  }
  return base.size() == 4 && (base.compare(0, 3, "com") == 0 || base.compare(0, 3, "lpt") == 0) &&
         base[3] >= '0' && base[3] <= '9';
}

}  // namespace

bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name.size() > kMaxNameBytes || name.find("..") != std::string::npos) {
    return false;
  }
  for (char separator : {'\\', '/', ':', '*', '?', '"', '<', '>', '|'}) {
    if (GbkFind(name, separator) != std::string::npos) {
      return false;
    }
  }
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f) {
      return false;
    }
  }
  const char last = name.back();
  return last != '.' && last != ' ' && !IsDeviceName(name);
}

}  // namespace plat
