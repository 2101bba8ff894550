// The user's certificate data: the identity library's data folder (its install path) and its
// product key, deleted on uninstall when the user says so, and the shell deletion of a path
// into the recycle bin that the uninstall uses for every file.
#pragma once

#include <string>

namespace vexasetup {

// The data folder to delete, from Install Path under the data root of the machine's Windows
// version (no default path). "" when none is recorded: nothing to delete.
std::string RecordedDataFolder();

// Whether folder may be deleted as the suite's data folder: its path ends in "\QRN\VEXA" (the
// identity library's own folder name), it lies in the user's profile on the machine's own drive
// C:, no folder on its way (nor SysData) is a link, and it holds the "SysData" folder. Install
// Path can be written by any program of the user, and the uninstall runs with administrator
// rights: it must not delete whatever folder the value names.
bool IsSuiteDataFolder(const std::string& folder);

// Deletes the recorded data folder and the product key with everything below it (the server
// list under HKEY_LOCAL_MACHINE too). True when nothing was recorded. False with *error
// "删除文件出错！" when the folder is not the suite's or could not be deleted (the key stays).
bool DeleteUserData(std::string* error);

// Deletes a file or folder into the recycle bin, without questions. True on success.
bool RecyclePath(const std::string& windows_path);

}  // namespace vexasetup
