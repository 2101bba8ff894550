// Deleting the installed files on uninstall: every file of the suite but the installer itself,
// which the uninstall entry runs; each failure is passed over.
#include "installer/data_folder.h"
#include "installer/install_steps.h"
#include "installer/setup_files.h"

namespace vexasetup {

void InstallSteps::DeleteInstalledFiles(const std::string& destination) {
  // A hub still running would go on serving from a program that is gone.
  (void)EndInstalledHub(destination);
  for (const char* name : kSuiteFiles) {
    std::string path;
    if (std::string(name) == kInstallerFile || !JoinPath(destination, name, &path)) {
      continue;
    }
    (void)RecyclePath(path);
  }
}

}  // namespace vexasetup
