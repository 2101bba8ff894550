#include "platform/kernel/machine_program.h"

#include "platform/kernel/host_spawn.h"
#include "platform/machine/machine.h"
#include "platform/text/gbk.h"

namespace plat {

Result<int> RunMachineProgram(const std::string& windows_path,
                              const std::vector<std::string>& arguments, long timeout_ms) {
  Machine& machine = CurrentMachine();
  Result<std::string> host = machine.ResolvePath(windows_path);
  if (!host.ok()) {
    return host.status();
  }
  Result<EntryInfo> info = machine.fs().Stat(*host);
  if (!info.ok() || info->kind != EntryKind::File) {
    return Status::Error(kErrorFileNotFound, "program " + GbkToUtf8(windows_path));
  }
  std::vector<std::string> argv;
  for (const std::string& argument : arguments) {
    argv.push_back(GbkToUtf8(argument));
  }
  SpawnOptions options;
  options.environment_overrides.push_back("VEXA_MACHINE=" + machine.root());
  Result<pid_t> child = SpawnProcess(*host, argv, options);
  if (!child.ok()) {
    return child.status();
  }
  const int code = WaitForExit(*child, timeout_ms);
  if (code < 0) {
    ReapInBackground(*child);
    return Status::Error(kWaitTimeout, "program " + GbkToUtf8(windows_path) + " still runs");
  }
  return code;
}

}  // namespace plat
