// The two step sequences the installer's dialog runs from its timer: DoInstall copies the suite
// from the installer's folder into the system directory, registers its components and writes
// the uninstall entry; DoUninstall optionally deletes the user's certificate data, unregisters
// the components, deletes the suite's files and removes the uninstall entry. Each stops at the
// first step that fails and matters, with the error text for the dialog to show; nothing done
// before a failure is undone, and running the same sequence again finishes the job.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "platform/base/win_types.h"

namespace vexasetup {

enum class SetupMode { Install, Uninstall };

// Where the steps report their progress: a status line before each step, one step of the bar
// per copied file and per registered component.
class SetupProgress {
 public:
  SetupProgress() = default;
  SetupProgress(const SetupProgress&) = delete;
  SetupProgress& operator=(const SetupProgress&) = delete;
  virtual ~SetupProgress() = default;

  virtual void ShowStatus(const std::string& text) = 0;  // GBK
  virtual void StepIt() = 0;
};

struct SetupOptions {
  // How long a running installed hub may take to end before its copy is given up.
  plat::DWORD hub_end_timeout_ms = 10000;
  // How long the hub's "-RegServer" or "-UnregServer" run may take.
  plat::DWORD registration_timeout_ms = 30000;
  // Ends every process whose program is the file at the Windows path, within the time limit;
  // the number still running after it.
  std::function<std::size_t(const std::string& program, plat::DWORD timeout_ms)> end_processes;
};

// The defaults above, with the time limits from the machine's settings ([setup]
// HubEndTimeoutMs, RegistrationTimeoutMs) and the platform's ending of processes.
SetupOptions OptionsFromSettings();

class InstallSteps {
 public:
  InstallSteps(SetupProgress& progress, SetupOptions options)
      : m_progress(progress), m_options(std::move(options)) {}

  // destination: the system directory; source: the folder holding the suite's files. Windows
  // paths (GBK). False with *error (GBK) when a step failed.
  bool DoInstall(const std::string& destination, const std::string& source, std::string* error);
  // Asks whether the user's certificate data goes too. False with *error only when the data
  // folder was to be deleted and could not be.
  bool DoUninstall(const std::string& destination, std::string* error);

 private:
  bool CheckSourceFiles(const std::string& source, std::string* error);
  bool CopyFiles(const std::string& destination, const std::string& source, std::string* error);
  bool CopyOneFile(const std::string& destination, const std::string& source,
                   const std::string& name, std::string* error);
  bool EndInstalledHub(const std::string& destination);
  // Install: stops at the first failure. Uninstall: goes on with every component, and the first
  // failure is still reported.
  bool RegisterControls(SetupMode mode, const std::string& destination, std::string* error);
  bool RegisterDll(SetupMode mode, const std::string& destination, const std::string& name,
                   std::string* error);
  bool RegisterHub(SetupMode mode, const std::string& destination, std::string* error);
  void DeleteInstalledFiles(const std::string& destination);

  SetupProgress& m_progress;
  SetupOptions m_options;
};

// directory + "\" + name, when it fits the 256-byte path buffers (255 characters and the NUL).
bool JoinPath(const std::string& directory, const std::string& name, std::string* path);

// Whether the Windows path, with its links followed, stays inside the machine. A system
// directory (or a file in it) may be a link out to the host's files, which an installer running
// with administrator rights must never write, run or delete.
bool LeadsInsideMachine(const std::string& windows_path);

}  // namespace vexasetup
