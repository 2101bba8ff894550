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
  // The names alone prove nothing: a folder of that shape may sit on drive Z: (the host's own
  // files) or be reached through a link. Every component is held to the machine's own folders.
  plat::Machine& machine = plat::CurrentMachine();
  const auto no_links = plat::Machine::LinkRule::NoLinks;
  plat::Result<std::string> profile = machine.ResolveInside(machine.UserProfile(), no_links);
  plat::Result<std::string> data = machine.ResolveInside(path, no_links);
  plat::Result<std::string> sys_data = machine.ResolveInside(path + "\\SysData", no_links);
  if (!profile.ok() || !data.ok() || !sys_data.ok() ||
      data->compare(0, profile->size() + 1, *profile + "/") != 0) {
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
