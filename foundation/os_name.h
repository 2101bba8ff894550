// The name of the machine's Windows version, and the registry root the identity library keeps
// its product key under for that version (machine-wide on Windows NT 4 and older, per user from
// Windows 2000 on).
#pragma once

#include <string>

#include "platform/registry/registry_api.h"

namespace vexa {

// The product key, under the root that GetDataRootKey gives (and, for the server list, always
// under HKEY_LOCAL_MACHINE).
constexpr char kProductKey[] = "SOFTWARE\\QRN\\VEXA";

// One of "Win32s", "Windows 95", "Windows 98", "Windows Me", "Windows NT", "Windows 2000",
// "Windows XP", "Windows XP OVER" (5.2 and every version 6 or higher) and "Unknown" (any other
// version, or a version call that fails), from the current machine's version setting.
std::string GetOSName();

// HKEY_LOCAL_MACHINE for "Windows NT", "Windows 95", "Windows 98", "Windows Me" and "Win32s";
// HKEY_CURRENT_USER for every other text, "Unknown" included.
plat::HKEY GetDataRootKey(const std::string& osName);

}  // namespace vexa
