// The data folder and product key of the identity library, and the recycle-bin deletion.
#include "installer/data_folder.h"

#include <vector>

#include "foundation/install_path.h"
#include "foundation/os_name.h"
#include "platform/machine/machine.h"
#include "platform/registry/registry_api.h"
#include "platform/shell/shell_file_operation.h"
#include "platform/text/gbk.h"

namespace vexasetup {

std::string RecordedDataFolder() {
  return vexa::GetInstallPath(vexa::GetOSName(), "INSTALL", false,
                              vexa::kInstallPathBufferBytes - 1);
}

bool IsSuiteDataFolder(const std::string& folder) {
  // Component by component: a backslash byte may be the second byte of a GBK character.
  std::vector<std::string> parts = plat::GbkSplit(folder, '\\');
  std::string path = folder;
  if (!parts.empty() && parts.back().empty()) {
    parts.pop_back();  // one trailing separator
    path.pop_back();
  }
  if (parts.size() < 3 || !plat::GbkEqualsNoCase(parts[parts.size() - 2], "QRN") ||
      !plat::GbkEqualsNoCase(parts.back(), "VEXA")) {
    return false;
  }
  plat::Machine& machine = plat::CurrentMachine();
  plat::Result<std::string> sys_data = machine.ResolvePath(path + "\\SysData");
  if (!sys_data.ok()) {
    return false;
  }
  plat::Result<plat::EntryInfo> info = machine.fs().Stat(*sys_data);
  return info.ok() && info->kind == plat::EntryKind::Folder;
}

bool DeleteUserData(std::string* error) {
  const std::string folder = RecordedDataFolder();
  if (folder.empty()) {
    return true;
  }
  if (!IsSuiteDataFolder(folder) || !RecyclePath(folder)) {
    *error = "删除文件出错！";
    return false;
  }
  (void)plat::RegDeleteTreeA(vexa::GetDataRootKey(vexa::GetOSName()), vexa::kProductKey);
  (void)plat::RegDeleteTreeA(plat::HKEY_LOCAL_MACHINE,
                             (std::string(vexa::kProductKey) + "\\servers").c_str());
  return true;
}

bool RecyclePath(const std::string& windows_path) {
  std::string from = windows_path;
  from.push_back('\0');  // the list ends with a second NUL
  plat::SHFILEOPSTRUCTA operation;
  operation.wFunc = plat::FO_DELETE;
  operation.pFrom = from.c_str();
  operation.fFlags = plat::FOF_ALLOWUNDO | plat::FOF_NOCONFIRMATION | plat::FOF_SILENT;
  return plat::SHFileOperationA(&operation) == 0;
}

}  // namespace vexasetup
