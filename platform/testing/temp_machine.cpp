#include "platform/testing/temp_machine.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/testing/machine_processes.h"
#include "platform/testing/process_temp_root.h"

namespace plat {
namespace testing {

std::string MakeTempFolder(const std::string& prefix) {
  std::string pattern = ProcessTempRoot() + "/" + prefix + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  return pattern;
}

void RemoveTree(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

TempMachine::TempMachine(MachineServices services, const std::string& settings)
    : m_root(MakeTempFolder("vexa-machine-")), m_owner_pid(::getpid()) {
  if (!settings.empty()) {
    std::ofstream(m_root + "/machine.ini") << settings;
  }
  auto opened = Machine::Open(m_root, services);
  if (!opened.ok()) {
    ADD_FAILURE() << "open machine: " << opened.status().ToString();
    std::abort();
  }
  m_machine = std::move(opened.value());
  m_scope = std::make_unique<ScopedMachine>(*m_machine);
}

TempMachine::~TempMachine() {
  // Servers outlive their clients by design, and a failed test may leave any program of its
  // machine running; none may outlive the machine. A forked child leaves its parent's alone.
  if (::getpid() == m_owner_pid) {
    for (pid_t pid : EndMachineProcesses(m_root)) {
      ADD_FAILURE() << "process " << pid << " of machine " << m_root << " cannot be ended";
    }
  }
  m_scope.reset();
  m_machine.reset();
  RemoveTree(m_root);
}

std::string TempMachine::Host(const std::string& windows_path) {
  auto host = m_machine->ResolvePath(windows_path);
  EXPECT_TRUE(host.ok()) << host.status().ToString();
  return host.ok() ? *host : std::string();
}

}  // namespace testing
}  // namespace plat
