// DoInstall and DoUninstall: the order of the steps and their status lines.
#include "installer/install_steps.h"

#include "installer/data_folder.h"
#include "installer/setup_files.h"
#include "installer/uninstall_entry.h"
#include "platform/kernel/program_process.h"
#include "platform/machine/machine.h"
#include "platform/text/gbk.h"
#include "platform/ui/message_box.h"

namespace vexasetup {

SetupOptions OptionsFromSettings() {
  SetupOptions options;
  const plat::MachineSettings& settings = plat::CurrentMachine().settings();
  auto limit = [&](const char* key, plat::DWORD fallback) {
    const int value = settings.GetInt("setup", key, static_cast<int>(fallback));
    return value > 0 ? static_cast<plat::DWORD>(value) : fallback;
  };
  options.hub_end_timeout_ms = limit("HubEndTimeoutMs", options.hub_end_timeout_ms);
  options.registration_timeout_ms =
      limit("RegistrationTimeoutMs", options.registration_timeout_ms);
  options.end_processes = &plat::EndProcessesOfProgram;
  return options;
}

bool JoinPath(const std::string& directory, const std::string& name, std::string* path) {
  constexpr std::size_t kPathBufferBytes = 256;
  // A drive's root ("Z:\\") already ends in its separator.
  const bool separated = !directory.empty() && plat::GbkFindLast(directory, '\\') == directory.size() - 1;
  const std::string joined = directory + (separated ? "" : "\\") + name;
  if (joined.size() + 1 > kPathBufferBytes) {
    return false;
  }
  *path = joined;
  return true;
}

bool LeadsInsideMachine(const std::string& windows_path) {
  return plat::CurrentMachine()
      .ResolveInside(windows_path, plat::Machine::LinkRule::FollowInside)
      .ok();
}

bool InstallSteps::DoInstall(const std::string& destination, const std::string& source,
                             std::string* error) {
  // No version decides anything (every file is copied); the step checks instead that every file
  // can be read, so a setup folder with one missing is refused before anything is changed.
  m_progress.ShowStatus("正在检查文件版本...");
  error->clear();
  if (!CheckSourceFiles(source, error)) {
    return false;
  }
  m_progress.ShowStatus("正在复制文件...");
  if (!CopyFiles(destination, source, error)) {
    return false;
  }
  m_progress.ShowStatus("正在注册控件...");
  error->clear();
  if (!RegisterControls(SetupMode::Install, destination, error)) {
    return false;
  }
  m_progress.ShowStatus("正在创建卸载...");
  if (!CreateUninstallEntry(destination)) {
    *error = "创建卸载出错！";
    return false;
  }
  return true;
}

bool InstallSteps::DoUninstall(const std::string& destination, std::string* error) {
  if (plat::MessageBoxA(nullptr, "是否要删除用户的证书？", "提问", plat::MB_YESNO) == plat::IDYES) {
    m_progress.ShowStatus("正在删除数据文件...");
    if (!DeleteUserData(error)) {
      return false;
    }
  }
  m_progress.ShowStatus("正在卸载控件...");
  std::string ignored;
  (void)RegisterControls(SetupMode::Uninstall, destination, &ignored);
  m_progress.ShowStatus("正在删除控件...");
  DeleteInstalledFiles(destination);
  DeleteUninstallEntry();
  error->clear();
  return true;
}

}  // namespace vexasetup
