// Registering the components: each library through its own export, loaded into this process
// as regsvr32 would; the hub through its switch, as its own process, waited for with a time
// limit and judged by its exit code (0 on success).
#include "installer/install_steps.h"
#include "installer/setup_files.h"
#include "platform/com/activation.h"
#include "platform/com/hresult.h"
#include "platform/kernel/library_loader.h"
#include "platform/kernel/program_process.h"

namespace vexasetup {
namespace {

using RegistrationExport = plat::HRESULT (*)();

std::string LoadError(const std::string& name) { return "装载" + name + "不成功！"; }
std::string MissingExportError(const std::string& name) {
  return "调用" + name + "的注册函数失败#1！";
}
std::string FailedExportError(const std::string& name) { return "调用" + name + "的注册函数失败！"; }

// Frees the library on every way out.
class LoadedLibrary {
 public:
  explicit LoadedLibrary(const std::string& path) : m_module(plat::LoadLibraryA(path.c_str())) {}
  ~LoadedLibrary() {
    if (m_module != nullptr) {
      plat::FreeLibrary(m_module);
    }
  }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  plat::HMODULE get() const { return m_module; }

 private:
  plat::HMODULE m_module;
};

}  // namespace

bool InstallSteps::RegisterControls(SetupMode mode, const std::string& destination,
                                    std::string* error) {
  (void)plat::CoInitialize(nullptr);
  bool all = true;
  for (const char* name : kRegisteredComponents) {
    std::string failure;
    const bool done = name == std::string(kHubFile) ? RegisterHub(mode, destination, &failure)
                                                    : RegisterDll(mode, destination, name, &failure);
    if (!done) {
      if (all) {
        *error = failure;
      }
      all = false;
      // An uninstall goes on: a component left registered would point at a deleted file.
      if (mode == SetupMode::Install) {
        break;
      }
    }
    m_progress.StepIt();
  }
  plat::CoUninitialize();
  return all;
}

bool InstallSteps::RegisterDll(SetupMode mode, const std::string& destination,
                               const std::string& name, std::string* error) {
  std::string path;
  if (!JoinPath(destination, name, &path) || !LeadsInsideMachine(path)) {
    *error = LoadError(name);
    return false;
  }
  LoadedLibrary library(path);
  if (library.get() == nullptr) {
    *error = LoadError(name);
    return false;
  }
  const char* export_name = mode == SetupMode::Install ? "DllRegisterServer" : "DllUnregisterServer";
  auto function = reinterpret_cast<RegistrationExport>(plat::GetProcAddress(library.get(), export_name));
  if (function == nullptr) {
    *error = MissingExportError(name);
    return false;
  }
  if (plat::FAILED(function())) {
    *error = FailedExportError(name);
    return false;
  }
  return true;
}

bool InstallSteps::RegisterHub(SetupMode mode, const std::string& destination, std::string* error) {
  std::string path;
  if (!JoinPath(destination, kHubFile, &path) || !LeadsInsideMachine(path)) {
    *error = LoadError(kHubFile);
    return false;
  }
  plat::Result<pid_t> child =
      plat::StartProgram(path, {mode == SetupMode::Install ? "-RegServer" : "-UnregServer"});
  if (!child.ok()) {
    *error = LoadError(kHubFile);
    return false;
  }
  plat::Result<int> code = plat::WaitForProgram(*child, m_options.registration_timeout_ms);
  if (!code.ok()) {
    // Still running after the limit: a registration nobody waits for any more must not go on
    // writing the registry behind the installer's back.
    plat::EndProgram(*child);
  }
  if (!code.ok() || *code != 0) {
    *error = FailedExportError(kHubFile);
    return false;
  }
  return true;
}

}  // namespace vexasetup
