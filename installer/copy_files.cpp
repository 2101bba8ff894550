// Copying the suite's files: each through a temporary file and a rename (a failed copy leaves
// the installed file whole), a file that already is its installed copy skipped, and the
// installed hub's processes ended before its program is replaced, since a replaced program
// would go on running its old code.
#include <memory>

#include "installer/install_steps.h"
#include "installer/setup_files.h"
#include "platform/base/win_error.h"
#include "platform/kernel/copy_file.h"
#include "platform/kernel/last_error.h"
#include "platform/machine/machine.h"

namespace vexasetup {
namespace {

std::string CodeText(plat::DWORD code) { return "错误码：" + std::to_string(code); }

std::string CopyError(const std::string& name, plat::DWORD code) {
  return "复制" + name + "不成功！\r\n请确认关闭已经打开Ossen的浏览器！" + CodeText(code);
}

std::string HubCopyError(plat::DWORD code) {
  return "复制Kestrin.exe出错，请确认关闭已经打开Ossen的浏览器！" + CodeText(code);
}

// Whether both Windows paths name one existing file.
bool SameFile(const std::string& a, const std::string& b) {
  plat::Machine& machine = plat::CurrentMachine();
  plat::Result<std::string> host_a = machine.ResolvePath(a);
  plat::Result<std::string> host_b = machine.ResolvePath(b);
  if (!host_a.ok() || !host_b.ok()) {
    return false;
  }
  plat::Result<plat::EntryInfo> info_a = machine.fs().Stat(*host_a);
  plat::Result<plat::EntryInfo> info_b = machine.fs().Stat(*host_b);
  return info_a.ok() && info_b.ok() && info_a->device == info_b->device &&
         info_a->inode == info_b->inode;
}

// 0 when the file at windows_path can be opened for reading, else the Windows error code.
plat::DWORD ReadableCode(const std::string& windows_path) {
  plat::Machine& machine = plat::CurrentMachine();
  plat::Result<std::string> host = machine.ResolvePath(windows_path);
  if (!host.ok()) {
    return host.status().code();
  }
  plat::Result<plat::EntryInfo> info = machine.fs().Stat(*host);
  if (!info.ok()) {
    return info.status().code();
  }
  if (info->kind != plat::EntryKind::File) {
    return plat::kErrorAccessDenied;
  }
  plat::Result<std::unique_ptr<plat::File>> file = machine.fs().Open(*host, plat::OpenMode::Read);
  return file.ok() ? 0 : file.status().code();
}

}  // namespace

bool InstallSteps::CheckSourceFiles(const std::string& source, std::string* error) {
  for (const char* name : kSuiteFiles) {
    std::string path;
    const plat::DWORD code =
        JoinPath(source, name, &path) ? ReadableCode(path) : plat::kErrorFilenameExcedRange;
    if (code != 0) {
      *error = CopyError(name, code);
      return false;
    }
  }
  return true;
}

bool InstallSteps::CopyFiles(const std::string& destination, const std::string& source,
                             std::string* error) {
  for (const char* name : kSuiteFiles) {
    error->clear();
    if (!CopyOneFile(destination, source, name, error)) {
      return false;
    }
    m_progress.StepIt();
  }
  return true;
}

bool InstallSteps::CopyOneFile(const std::string& destination, const std::string& source,
                               const std::string& name, std::string* error) {
  std::string from;
  std::string to;
  if (!JoinPath(source, name, &from) || !JoinPath(destination, name, &to)) {
    *error = CopyError(name, plat::kErrorFilenameExcedRange);
    return false;
  }
  const bool hub = name == kHubFile;
  if (!LeadsInsideMachine(to)) {
    *error = hub ? HubCopyError(plat::kErrorAccessDenied) : CopyError(name, plat::kErrorAccessDenied);
    return false;
  }
  // The installed copy run from the system directory copies onto itself.
  if (SameFile(from, to)) {
    return true;
  }
  if (hub && !EndInstalledHub(destination)) {
    *error = HubCopyError(plat::kErrorSharingViolation);
    return false;
  }
  if (!plat::CopyFileA(from.c_str(), to.c_str(), plat::kFalse)) {
    const plat::DWORD code = plat::GetLastError();
    *error = hub ? HubCopyError(code) : CopyError(name, code);
    return false;
  }
  return true;
}

bool InstallSteps::EndInstalledHub(const std::string& destination) {
  std::string hub;
  if (!JoinPath(destination, kHubFile, &hub)) {
    return false;
  }
  return !m_options.end_processes || m_options.end_processes(hub, m_options.hub_end_timeout_ms) == 0;
}

}  // namespace vexasetup
