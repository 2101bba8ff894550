// Finding the hub processes of one machine from outside: the processes of the machine (see
// platform/testing/machine_processes.h) whose program is the given file.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "platform/testing/machine_processes.h"

namespace kestrin {
namespace testing {

inline std::set<pid_t> HubProcesses(const std::string& program_file,
                                    const std::string& machine_root) {
  std::set<pid_t> pids;
  const std::string program = std::filesystem::canonical(program_file).string();
  for (pid_t pid : plat::testing::MachineProcesses(machine_root)) {
    std::error_code error;
    const std::filesystem::path exe =
        std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    if (!error && exe.string() == program) {
      pids.insert(pid);
    }
  }
  return pids;
}

}  // namespace testing
}  // namespace kestrin
