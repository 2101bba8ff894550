// Writing and removing the uninstall entry.
#include "installer/uninstall_entry.h"

#include "installer/setup_files.h"
#include "platform/registry/registry_api.h"

namespace vexasetup {
namespace {

bool SetText(plat::HKEY key, const char* name, const std::string& text) {
  // The size counts the terminating NUL of c_str, as REG_SZ data carries it.
  return plat::RegSetValueExA(key, name, 0, plat::REG_SZ,
                              reinterpret_cast<const plat::BYTE*>(text.c_str()),
                              static_cast<plat::DWORD>(text.size() + 1)) == plat::ERROR_SUCCESS;
}

}  // namespace

std::string UninstallCommand(const std::string& system_directory) {
  // For a system directory C:\Windows\system32 this gives "C:\Windows\system32\VEXASetup.exe" in
  // quotes followed by " UNINSTALL".
  return "\"" + system_directory + "\\" + kInstallerFile + "\" UNINSTALL";
}

bool CreateUninstallEntry(const std::string& system_directory) {
  plat::HKEY key = nullptr;
  if (plat::RegCreateKeyExA(plat::HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr,
                            plat::REG_OPTION_NON_VOLATILE, plat::KEY_ALL_ACCESS, nullptr, &key,
                            nullptr) != plat::ERROR_SUCCESS) {
    return false;
  }
  // && stops at the first failed write, so UninstallString is not written when DisplayName fails.
  const bool written = SetText(key, "DisplayName", kDisplayName) &&
                       SetText(key, "UninstallString", UninstallCommand(system_directory));
  // The key is closed even after a failed write; true only when both writes and the close
  // succeeded.
  return plat::RegCloseKey(key) == plat::ERROR_SUCCESS && written;
}

void DeleteUninstallEntry() {
  (void)plat::RegDeleteTreeA(plat::HKEY_LOCAL_MACHINE, kUninstallKey);
}

}  // namespace vexasetup
