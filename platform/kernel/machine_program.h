// Running a program file of the emulated machine (a program of the suite or of the machine's
// system folder, such as its regsvr32.exe), from an argument vector and never through a shell,
// with VEXA_MACHINE naming the caller's machine.
#pragma once

#include <string>
#include <vector>

#include "platform/base/status.h"

namespace plat {

// Starts the program at windows_path (GBK) with arguments (GBK, argv[1] on; handed over as UTF-8)
// and waits at most timeout_ms for it: its exit status. kWaitTimeout when it is still running
// then (it is left running and reaped when it ends); kErrorFileNotFound when there is no such
// program file.
Result<int> RunMachineProgram(const std::string& windows_path,
                              const std::vector<std::string>& arguments, long timeout_ms);

}  // namespace plat
