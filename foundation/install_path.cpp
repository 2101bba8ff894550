// The data folder: reading its registered path, creating its tree, deleting user data.
#include "foundation/install_path.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/file_util.h"
#include "foundation/os_name.h"
#include "foundation/os_name_internal.h"
#include "platform/machine/machine.h"
#include "platform/text/gbk.h"

namespace vexa {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// path without its trailing separators (a separator byte that ends a two-byte character stays).
std::string WithoutTrailingSeparators(std::string path) {
  for (;;) {
    std::size_t back = std::string::npos;
    for (std::size_t i = 0; i < path.size(); i += plat::GbkCharLength(path, i)) {
      back = i;
    }
    if (back == std::string::npos || plat::GbkCharLength(path, back) != 1 ||
        !IsSeparator(path[back])) {
      return path;
    }
    path.pop_back();
  }
}

bool IsFolder(const std::string& windows_path) {
  plat::Machine& machine = plat::CurrentMachine();
  auto host = machine.ResolvePath(windows_path);
  if (!host.ok()) {
    return false;
  }
  auto info = machine.fs().Stat(*host);
  return info.ok() && info->kind == plat::EntryKind::Folder;
}

// One level: an existing folder is left alone; a file in its place is a failure.
bool EnsureFolder(const std::string& windows_path) {
  if (PathExists(windows_path.c_str(), 'D')) {
    return IsFolder(windows_path);
  }
  plat::Machine& machine = plat::CurrentMachine();
  auto host = machine.ResolvePath(windows_path);
  if (!host.ok()) {
    return false;
  }
  plat::Status created = machine.fs().CreateFolder(*host);
  if (created.ok()) {
    return true;
  }
  return created.Is(plat::kErrorAlreadyExists) && IsFolder(windows_path);
}

// The folder that holds path; "" when that is a drive root or there is none.
std::string ParentFolder(const std::string& path) {
  std::size_t slash = std::string::npos;
  for (std::size_t i = 0; i < path.size(); i += plat::GbkCharLength(path, i)) {
    if (plat::GbkCharLength(path, i) == 1 && IsSeparator(path[i])) {
      slash = i;
    }
  }
  if (slash == std::string::npos) {
    return "";
  }
  std::string parent = path.substr(0, slash);
  bool drive_root = parent.empty() || (parent.size() == 2 && parent[1] == ':');
  return drive_root ? "" : parent;
}

bool IsUserNumber(const std::string& text) {
  return text.size() == 6 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A path DeletePath may act on: absolute on a drive ("C:\..."), no wildcard, no "." or ".."
// component, and more than the drive's root.
bool IsDeletablePath(const std::string& path) {
  if (path.size() < 4 || path[1] != ':' || !IsSeparator(path[2]) ||
      !((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    return false;
  }
  if (plat::GbkFind(path, '*') != std::string::npos ||
      plat::GbkFind(path, '?') != std::string::npos) {
    return false;
  }
  bool named = false;
  std::string component;
  auto component_ok = [&]() {
    if (component == "." || component == "..") {
      return false;
    }
    named = named || !component.empty();
    component.clear();
    return true;
  };
  for (std::size_t i = 3; i < path.size();) {
    std::size_t length = plat::GbkCharLength(path, i);
    if (length == 1 && IsSeparator(path[i])) {
      if (!component_ok()) {
        return false;
      }
    } else {
      component.append(path, i, length);
    }
    i += length;
  }
  return component_ok() && named;
}


}  // namespace

bool ReadInstallPath(char out[kInstallPathBufferBytes], plat::HKEY root, const std::string& kind,
                     std::size_t maxChars) {
  std::memset(out, 0, kInstallPathBufferBytes);
  plat::HKEY key = nullptr;
  if (plat::RegOpenKeyExA(root, kProductKey, 0, plat::KEY_READ, &key) != plat::ERROR_SUCCESS) {
    return false;
  }
  const char* value_name = kind == "SECURITY" ? "Security Path" : "Install Path";
  // Read into a buffer of our own, so that a value that is too long never reaches out.
  char buffer[kInstallPathBufferBytes] = {};
  plat::DWORD size = sizeof(buffer);
  plat::LSTATUS read = plat::RegQueryValueExA(key, value_name, nullptr, nullptr,
                                              reinterpret_cast<plat::BYTE*>(buffer), &size);
  plat::RegCloseKey(key);
  if (read != plat::ERROR_SUCCESS) {
    return false;
  }
  std::size_t length = strnlen(buffer, size);
  if (length > std::min(maxChars, kInstallPathBufferBytes - 1)) {
    return false;
  }
  std::memcpy(out, buffer, length);
  return true;
}

std::string GetInstallPath(const std::string& osName, std::string kind, bool useDefault,
                           std::size_t maxChars) {
  detail::DataScope scope = detail::ScopeOfOsName(osName);
  if (scope == detail::DataScope::None) {
    return "";
  }
  if (useDefault) {
    plat::Machine& machine = plat::CurrentMachine();
    std::string path = scope == detail::DataScope::Machine
                           ? machine.SystemDirectory().substr(0, 3) + "Program Files\\QRN\\VEXA"
                           : machine.ExpandEnvironmentStrings("%USERPROFILE%") + "\\QRN\\VEXA";
    return path.size() <= maxChars ? path : std::string();
  }
  char buffer[kInstallPathBufferBytes];
  plat::HKEY root = scope == detail::DataScope::Machine ? plat::HKEY_LOCAL_MACHINE
                                                        : plat::HKEY_CURRENT_USER;
  return ReadInstallPath(buffer, root, kind, maxChars) ? std::string(buffer) : std::string();
}

int MakeDirTree(const std::string& installPath) {
  std::string base = WithoutTrailingSeparators(installPath);
  if (base.empty()) {
    return 0;
  }
  std::vector<std::string> steps;
  std::string parent = ParentFolder(base);
  if (!parent.empty()) {
    steps.push_back(parent);
  }
  steps.push_back(base);
  for (const char* sub : {"\\SysData", "\\Log", "\\Temp"}) {
    steps.push_back(base + sub);
  }
  int result = 1;
  for (const std::string& step : steps) {
    if (!EnsureFolder(step)) {
      result = 0;
    }
  }
  return result;
}

plat::BOOL MakeUserDataDir(const std::string& userNo, const std::string& installPath) {
  std::string base = WithoutTrailingSeparators(installPath);
  if (!IsUserNumber(userNo) || base.empty()) {
    return plat::kFalse;
  }
  return EnsureFolder(base + "\\SysData\\" + userNo) ? plat::kTrue : plat::kFalse;
}

plat::BOOL DeletePath(const std::string& path) {
  if (!IsDeletablePath(path)) {
    return plat::kFalse;
  }
  plat::Machine& machine = plat::CurrentMachine();
  auto host = machine.ResolvePath(path);
  auto drive_root = machine.ResolvePath(path.substr(0, 3));
  if (!host.ok() || !drive_root.ok() || *host == *drive_root || *host == "/") {
    return plat::kFalse;
  }
  return plat::DeleteTree(machine.fs(), *host).ok() ? plat::kTrue : plat::kFalse;
}

}  // namespace vexa
