// Where a loaded library lives, as a Windows path of the current machine: what a server writes
// for %MODULE% when it registers itself.
#pragma once

#include <string>

#include "platform/base/status.h"

namespace plat {

// The Windows path of the ELF file that holds address (any function of the library). A file
// under the machine's drive_c is "C:\\...", any other file "Z:\\..." (drive Z: is the host's
// "/"). kErrorInvalidFunction when the address belongs to no loaded file.
Result<std::string> ModuleWindowsPath(const void* address);

// host_path (UTF-8, absolute) as a Windows path (GBK) on the machine rooted at machine_root.
std::string WindowsPathFromHostPath(const std::string& machine_root, const std::string& host_path);

}  // namespace plat
