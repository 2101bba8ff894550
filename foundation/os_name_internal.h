// Which data scope a Windows version name stands for; the registry root and the default install
// path both follow from it, so one table decides them.
#pragma once

#include <string>

namespace vexa {
namespace detail {

enum class DataScope {
  Machine,  // Win32s, 9x and NT 4: HKEY_LOCAL_MACHINE, a folder under Program Files
  User,     // Windows 2000 and later: HKEY_CURRENT_USER, a folder in the user's profile
  None,     // "Unknown" and any other text: no install path at all
};

DataScope ScopeOfOsName(const std::string& os_name);

}  // namespace detail
}  // namespace vexa
