// Windows version names from the machine's version call.
#include "foundation/os_name.h"

#include "foundation/os_name_internal.h"
#include "platform/machine/machine.h"

namespace vexa {
namespace detail {

DataScope ScopeOfOsName(const std::string& os_name) {
  if (os_name == "Windows NT" || os_name == "Windows 95" || os_name == "Windows 98" ||
      os_name == "Windows Me" || os_name == "Win32s") {
    return DataScope::Machine;
  }
  if (os_name == "Windows 2000" || os_name == "Windows XP" || os_name == "Windows XP OVER") {
    return DataScope::User;
  }
  return DataScope::None;
}

}  // namespace detail

std::string GetOSName() {
  plat::WindowsVersion version = plat::CurrentMachine().windows_version();
  if (!version.available) {
    return "Unknown";
  }
  switch (version.platform) {
    case plat::WindowsVersion::kWin32s:
      return "Win32s";
    case plat::WindowsVersion::kWindows9x:
      if (version.major != 4) {
        return "Unknown";
      }
      switch (version.minor) {
        case 0: return "Windows 95";
        case 10: return "Windows 98";
        case 90: return "Windows Me";
        default: return "Unknown";
      }
    case plat::WindowsVersion::kWindowsNT:
      if (version.major <= 4) {
        return "Windows NT";
      }
      if (version.major == 5) {
        switch (version.minor) {
          case 0: return "Windows 2000";
          case 1: return "Windows XP";
          default: return "Windows XP OVER";
        }
      }
      return "Windows XP OVER";
    default:
      return "Unknown";
  }
}

plat::HKEY GetDataRootKey(const std::string& osName) {
  return detail::ScopeOfOsName(osName) == detail::DataScope::Machine ? plat::HKEY_LOCAL_MACHINE
                                                                     : plat::HKEY_CURRENT_USER;
}

}  // namespace vexa
