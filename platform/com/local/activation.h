// Activation of LocalServer32 classes: find the class's server by its socket in the machine's
// run/ folder, start the program once when nothing answers (two racing clients included: the
// start is serialised by a lock file in run/), wait until it has registered the class, and hand
// back a proxy. Deadlines come from the machine's clock and settings:
//   [com] ServerStartTimeoutMs (default 30000): start and creation of an object;
//   [com] CallTimeoutMs (default 3600000): one call. Windows waits without limit; an hour keeps
//   a modal dialog in the server from failing the call while a dead server still ends it.
#pragma once

#include <string>

#include "platform/com/activation.h"

namespace plat {

class LocalServerLauncher final : public LocalServerActivator {
 public:
  HRESULT CreateInstance(REFCLSID clsid, const std::string& local_server_command_line,
                         REFIID iid, void** object) override;
};

// Installs a process-wide LocalServerLauncher as the local-server activator of CoCreateInstance
// (once; later calls do nothing). Changed only while no other thread activates.
void InstallLocalServerActivation();

// The lock file that serialises starts of program_host_path on the machine with run_folder.
std::string LocalServerStartLockPath(const std::string& run_folder,
                                     const std::string& program_host_path);

}  // namespace plat
