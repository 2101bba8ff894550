// Finding the hub processes of one machine from outside: the processes whose program is the
// given file and whose VEXA_MACHINE names the machine, read from /proc.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>

namespace kestrin {
namespace testing {

inline std::set<pid_t> HubProcesses(const std::string& program_file,
                                    const std::string& machine_root) {
  std::set<pid_t> pids;
  const std::string program = std::filesystem::canonical(program_file).string();
  const std::string wanted = "VEXA_MACHINE=" + machine_root;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    std::error_code error;
    const std::string exe = std::filesystem::read_symlink(entry.path() / "exe", error).string();
    if (error || exe != program) {
      continue;
    }
    std::ifstream environment(entry.path() / "environ");
    std::string variable;
    while (std::getline(environment, variable, '\0')) {
      if (variable == wanted) {
        pids.insert(static_cast<pid_t>(std::stol(name)));
      }
    }
  }
  return pids;
}

}  // namespace testing
}  // namespace kestrin
