// The folder of the installer's own program as a Windows path of the machine.
#include "installer/own_folder.h"

#include "platform/com/module_path.h"
#include "platform/kernel/host_spawn.h"
#include "platform/machine/machine.h"
#include "platform/text/gbk.h"

namespace vexasetup {

bool OwnProgramFolder(std::string* folder) {
  plat::Result<std::string> program = plat::OwnProgramHostPath();
  if (!program.ok()) {
    return false;
  }
  const std::string windows =
      plat::WindowsPathFromHostPath(plat::CurrentMachine().root(), *program);
  const std::size_t cut = plat::GbkFindLast(windows, '\\');
  if (cut == std::string::npos || cut < 2) {
    return false;
  }
  // A program at a drive's root keeps its folder's backslash: "Z:\".
  *folder = windows.substr(0, cut == 2 ? 3 : cut);
  return true;
}

}  // namespace vexasetup
