#include "platform/kernel/machine_program.h"

#include "platform/kernel/host_spawn.h"
#include "platform/kernel/program_process.h"
#include "platform/text/gbk.h"

namespace plat {

Result<int> RunMachineProgram(const std::string& windows_path,
                              const std::vector<std::string>& arguments, long timeout_ms) {
  Result<pid_t> child = StartProgram(windows_path, arguments);
  if (!child.ok()) {
    return child.status();
  }
  // A child process runs in real time whatever clock the machine keeps, so this wait does too.
  const int code = WaitForExit(*child, timeout_ms);
  if (code < 0) {
    ReapInBackground(*child);
    return Status::Error(kWaitTimeout, "program " + GbkToUtf8(windows_path) + " still runs");
  }
  return code;
}

}  // namespace plat
