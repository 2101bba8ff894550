// The programs started on a temporary machine end with it, also when the test that started them
// fails: a real child process (this program again) starts a program on its machine and fails an
// assertion; once the child has ended, the program must be gone, and a program of another
// machine must still run.
#include "platform/testing/temp_machine.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/kernel/host_spawn.h"
#include "platform/testing/machine_processes.h"

namespace plat {
namespace testing {
namespace {

constexpr char kReportVariable[] = "VEXA_TEMP_MACHINE_TEST_REPORT";

pid_t StartSleeper(const TempMachine& machine) {
  SpawnOptions options;
  options.environment_overrides.push_back("VEXA_MACHINE=" + machine.root());
  Result<pid_t> pid = SpawnProcess("/bin/sleep", {"600"}, options);
  EXPECT_TRUE(pid.ok()) << pid.status().ToString();
  return pid.ok() ? pid.value() : -1;
}

// The child's part: runs only when started by the test below.
TEST(TempMachineChild, StartsAProgramAndFails) {
  const char* report = std::getenv(kReportVariable);
  if (report == nullptr) {
    GTEST_SKIP() << "run by TempMachineTest only";
  }
  TempMachine machine;
  ASSERT_GT(StartSleeper(machine), 0);
  std::ofstream(report) << machine.root() << "\n";
  ASSERT_TRUE(false) << "failing on purpose while the program runs";
}

TEST(TempMachineTest, ProgramsOfAMachineEndWithItAlsoWhenTheTestFails) {
  TempMachine other;
  ASSERT_GT(StartSleeper(other), 0);
  const std::string report = MakeTempFolder("temp-machine-report") + "/report";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv(kReportVariable, report.c_str(), 1);
    ::execl("/proc/self/exe", "platform_testing_test",
            "--gtest_filter=TempMachineChild.StartsAProgramAndFails", nullptr);
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "child status " << status;
  std::string child_root;
  std::getline(std::ifstream(report), child_root);
  ASSERT_FALSE(child_root.empty());
  EXPECT_TRUE(MachineProcesses(child_root).empty());
  EXPECT_EQ(MachineProcesses(other.root()).size(), 1u);
}

}  // namespace
}  // namespace testing
}  // namespace plat
