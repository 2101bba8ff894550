// Library file to Windows path, through the dynamic loader's address lookup.
#include "platform/com/module_path.h"

#include <dlfcn.h>

#include "platform/machine/machine.h"
#include "platform/text/gbk.h"

namespace plat {

std::string WindowsPathFromHostPath(const std::string& machine_root,
                                    const std::string& host_path) {
  std::string drive_c = machine_root + "/drive_c";
  std::string rest;
  std::string drive;
  if (host_path.compare(0, drive_c.size(), drive_c) == 0 &&
      (host_path.size() == drive_c.size() || host_path[drive_c.size()] == '/')) {
    drive = "C:";
    rest = host_path.substr(drive_c.size());
  } else {
    drive = "Z:";
    rest = host_path;
  }
  for (char& c : rest) {
    if (c == '/') {
      c = '\\';
    }
  }
  if (rest.empty()) {
    rest = "\\";
  }
  return Utf8ToGbk(drive + rest);
}

Result<std::string> ModuleWindowsPath(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr || info.dli_fname[0] != '/') {
    return Status::Error(kErrorInvalidFunction, "find the library file of an address");
  }
  return WindowsPathFromHostPath(CurrentMachine().root(), info.dli_fname);
}

}  // namespace plat
