// Programs of a temporary machine as real processes: exit codes, the time limit of a wait, and
// ending the processes of one program file while a program of the same name elsewhere runs on.
#include "platform/kernel/program_process.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/base/win_error.h"
#include "platform/testing/temp_machine.h"

namespace plat {
namespace {

constexpr char kInstalled[] = "C:\\WINDOWS\\system32\\Kestrin.exe";
constexpr char kElsewhere[] = "C:\\build\\Kestrin.exe";
constexpr char kShell[] = "C:\\WINDOWS\\system32\\sh.exe";

class ProgramProcessTest : public ::testing::Test {
 protected:
  void Place(const char* host_program, const std::string& windows_path) {
    const std::string host = m_temp.Host(windows_path);
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::filesystem::copy_file(host_program, host);
  }

  testing::TempMachine m_temp;
};

TEST_F(ProgramProcessTest, TheExitCodeOfAProgramThatEnds) {
  Place("/bin/sh", kShell);
  auto child = StartProgram(kShell, {"-c", "test -n \"$VEXA_MACHINE\" && exit 3"});
  ASSERT_TRUE(child.ok()) << child.status().ToString();
  auto code = WaitForProgram(*child, 10000);
  ASSERT_TRUE(code.ok()) << code.status().ToString();
  EXPECT_EQ(*code, 3) << "the program saw its machine";
  EXPECT_TRUE(StartProgram("C:\\WINDOWS\\system32\\missing.exe", {}).status().Is(
      kErrorFileNotFound));
}

TEST_F(ProgramProcessTest, AWaitGivesUpAtItsLimitAndLeavesTheProgramRunning) {
  Place("/bin/sleep", kInstalled);
  auto child = StartProgram(kInstalled, {"30"});
  ASSERT_TRUE(child.ok()) << child.status().ToString();
  EXPECT_TRUE(WaitForProgram(*child, 50).status().Is(kWaitTimeout));
  EndProgram(*child);
}

TEST_F(ProgramProcessTest, EndsOnlyTheProcessesOfThatProgramFile) {
  Place("/bin/sleep", kInstalled);
  Place("/bin/sleep", kElsewhere);
  auto installed = StartProgram(kInstalled, {"30"});
  auto elsewhere = StartProgram(kElsewhere, {"30"});
  ASSERT_TRUE(installed.ok() && elsewhere.ok());
  // The same file reached by another spelling of its path.
  EXPECT_EQ(EndProcessesOfProgram("c:\\windows\\SYSTEM32\\KESTRIN.EXE", 10000), 0u);
  auto code = WaitForProgram(*installed, 10000);
  ASSERT_TRUE(code.ok());
  EXPECT_EQ(*code, 128 + 9) << "ended by force";
  EXPECT_TRUE(WaitForProgram(*elsewhere, 0).status().Is(kWaitTimeout)) << "still running";
  EndProgram(*elsewhere);
  EXPECT_EQ(EndProcessesOfProgram("C:\\WINDOWS\\system32\\none.exe", 100), 0u);
}

}  // namespace
}  // namespace plat
