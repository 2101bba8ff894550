// The uninstall entry the system's software list shows: its name, and the command that runs
// the installed installer in uninstall mode.
#pragma once

#include <string>

namespace vexasetup {

inline constexpr char kUninstallKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QRNVEXA";
inline constexpr char kDisplayName[] = "QRNOssen前端组件";

// "\"<system directory>\VEXASetup.exe\" UNINSTALL": the program path quoted, since the
// system directory may hold blanks.
std::string UninstallCommand(const std::string& system_directory);

// Creates or opens the entry under HKEY_LOCAL_MACHINE and sets DisplayName, then
// UninstallString (REG_SZ with their NUL). False when any call fails.
bool CreateUninstallEntry(const std::string& system_directory);

// Deletes the entry with whatever was added below it by hand; the result does not matter.
void DeleteUninstallEntry();

}  // namespace vexasetup
