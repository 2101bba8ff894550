// A fresh emulated machine in a temporary folder, made current for the object's lifetime and
// deleted afterwards, after every process still running on it has been killed (see
// machine_processes.h). Every test that touches the machine makes its own.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "platform/machine/machine.h"

namespace plat {
namespace testing {

class TempMachine {
 public:
  // settings: INI text written to machine.ini before the machine is opened (empty: defaults).
  explicit TempMachine(MachineServices services = {}, const std::string& settings = "");
  ~TempMachine();
  TempMachine(const TempMachine&) = delete;
  TempMachine& operator=(const TempMachine&) = delete;

  Machine& machine() { return *m_machine; }
  const std::string& root() const { return m_root; }
  // The host path of a Windows path on this machine (asserts that it resolves).
  std::string Host(const std::string& windows_path);

 private:
  std::string m_root;
  pid_t m_owner_pid;
  std::unique_ptr<Machine> m_machine;
  std::unique_ptr<ScopedMachine> m_scope;
};

// A new empty temporary host folder under the process's temporary root (deleted by the caller;
// whatever the caller leaves goes with the root, see process_temp_root.h).
std::string MakeTempFolder(const std::string& prefix);
// Deletes a host folder and everything in it.
void RemoveTree(const std::string& path);

}  // namespace testing
}  // namespace plat
