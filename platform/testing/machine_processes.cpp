// Processes of a machine, read from /proc. A process that has exited but is not yet reaped shows
// an empty environment, so it no longer counts.
#include "platform/testing/machine_processes.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace plat {
namespace testing {

std::set<pid_t> MachineProcesses(const std::string& machine_root) {
  std::set<pid_t> pids;
  const std::string wanted = "VEXA_MACHINE=" + machine_root;
  const pid_t self = ::getpid();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    const auto pid = static_cast<pid_t>(std::stol(name));
    if (pid == self) {
      continue;
    }
    std::ifstream environment(entry.path() / "environ");
    std::string variable;
    while (std::getline(environment, variable, '\0')) {
      if (variable == wanted) {
        pids.insert(pid);
        break;
      }
    }
  }
  return pids;
}

std::set<pid_t> EndMachineProcesses(const std::string& machine_root) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::set<pid_t> left = MachineProcesses(machine_root);
  while (!left.empty() && std::chrono::steady_clock::now() < give_up) {
    for (pid_t pid : left) {
      ::kill(pid, SIGKILL);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    left = MachineProcesses(machine_root);
  }
  return left;
}

}  // namespace testing
}  // namespace plat
