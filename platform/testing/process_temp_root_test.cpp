// Temporary folders of test processes that end without running destructors: a real child
// process (this program again) makes a machine and test certificates and leaves with _exit; the
// next test process to start must take what it left, and nothing of a process still running.
#include "platform/testing/process_temp_root.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/temp_machine.h"
#include "platform/testing/test_certificates.h"

namespace plat {
namespace testing {
namespace {

constexpr char kReportVariable[] = "VEXA_TEMP_ROOT_TEST_REPORT";

// Starts this program with only the named test, reporting to report_path (empty: no report).
pid_t StartChild(const std::string& test_name, const std::string& report_path) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (!report_path.empty()) {
      ::setenv(kReportVariable, report_path.c_str(), 1);
    }
    const std::string filter = "--gtest_filter=ProcessTempRootChild." + test_name;
    ::execl("/proc/self/exe", "process_temp_root_test", filter.c_str(), nullptr);
    ::_exit(127);
  }
  return child;
}

// Runs the named test in a child process to its end; its exit code.
int RunChild(const std::string& test_name) {
  const pid_t child = StartChild(test_name, "");
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The child's part: runs only when started by the test below.
TEST(ProcessTempRootChild, LeavesFoldersWithoutCleanup) {
  const char* report = std::getenv(kReportVariable);
  if (report == nullptr) {
    GTEST_SKIP() << "run by ProcessTempRootTest only";
  }
  auto* machine = new TempMachine();
  auto* certificates = new TestCertificates();
  std::ofstream(report) << machine->root() << "\n" << certificates->ca_file() << "\n";
  // Stopped, the process still runs, so no other test process starting meanwhile takes its
  // folders before the parent has seen them; the parent then kills it, and no destructor runs.
  ::raise(SIGSTOP);
  ::_exit(0);
}

TEST(ProcessTempRootChild, StartsAndEnds) {
  TempMachine machine;
}

TEST(ProcessTempRootTest, NextProcessRemovesWhatAnEndedOneLeft) {
  TempMachine own;  // this process is running: its folders must stay
  const std::string report = own.root() + "/report.txt";
  const pid_t child = StartChild("LeavesFoldersWithoutCleanup", report);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  std::ifstream in(report);
  std::vector<std::string> left;
  for (std::string line; std::getline(in, line);) {
    left.push_back(line);
  }
  ASSERT_EQ(left.size(), 2u);
  for (const std::string& path : left) {
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);

  ASSERT_EQ(RunChild("StartsAndEnds"), 0);
  for (const std::string& path : left) {
    EXPECT_FALSE(std::filesystem::exists(path)) << path;
  }
  EXPECT_TRUE(std::filesystem::exists(own.root() + "/machine.ini"));
}

}  // namespace
}  // namespace testing
}  // namespace plat
