// CopyFileA on a temporary machine: what a copy leaves behind in each case, the run right of a
// program kept or given, and a copy that fails half-way leaving the old target whole.
#include "platform/kernel/copy_file.h"

#include <gtest/gtest.h>

#include "platform/base/win_error.h"
#include "platform/kernel/last_error.h"
#include "platform/testing/faulty_file_system.h"
#include "platform/testing/temp_machine.h"

namespace plat {
namespace {

constexpr char kSource[] = "C:\\setup\\Kestrin.exe";
constexpr char kTarget[] = "C:\\WINDOWS\\system32\\Kestrin.exe";

class CopyFileTest : public ::testing::Test {
 protected:
  CopyFileTest() : m_faulty(*m_host), m_temp(Services()) {}

  MachineServices Services() {
    MachineServices services;
    services.fs = &m_faulty;
    return services;
  }
  FileSystem& fs() { return *m_host; }
  void Put(const std::string& windows_path, const std::string& content, bool program = false) {
    const std::string host = m_temp.Host(windows_path);
    (void)fs().CreateFolder(HostParentFolder(host));
    ASSERT_TRUE(WriteFileAtomically(fs(), host, content.data(), content.size()).ok());
    ASSERT_TRUE(fs().SetExecutable(host, program).ok());
  }
  std::string Content(const std::string& windows_path) {
    auto text = ReadWholeFile(fs(), m_temp.Host(windows_path));
    return text.ok() ? *text : "<missing>";
  }

  std::unique_ptr<FileSystem> m_host = NewHostFileSystem();
  testing::FaultyFileSystem m_faulty;
  testing::TempMachine m_temp;
};

TEST_F(CopyFileTest, CopiesOverAnExistingFileAndKeepsTheRunRight) {
  Put(kSource, "new program", true);
  Put(kTarget, "old program");
  ASSERT_TRUE(CopyFileA(kSource, "c:\\windows\\SYSTEM32\\kestrin.EXE", kFalse));
  EXPECT_EQ(Content(kTarget), "new program");
  EXPECT_TRUE(fs().Stat(m_temp.Host(kTarget))->executable);
  EXPECT_EQ(Content(kSource), "new program");
}

// A source that lost its run right (a setup folder unpacked without file modes) still gives a
// runnable program, and a file copied over a runnable one runs like it.
TEST_F(CopyFileTest, ACopyRunsLikeTheFileItReplacesOrAsTheProgramItNames) {
  struct Case {
    const char* target;
    bool target_exists;
    bool target_runnable;
    bool copy_runnable;
  } cases[] = {
      {"C:\\WINDOWS\\system32\\Kestrin.exe", false, false, true},
      {"C:\\WINDOWS\\system32\\KESTRIN.EXE", true, false, true},
      {"C:\\WINDOWS\\system32\\tool.bin", true, true, true},
      {"C:\\WINDOWS\\system32\\VEXA.dll", false, false, false},
      {"C:\\WINDOWS\\system32\\Brevin.ini", true, false, false},
  };
  Put("C:\\setup\\plain", "new", false);
  for (const Case& c : cases) {
    if (c.target_exists) {
      Put(c.target, "old", c.target_runnable);
    }
    ASSERT_TRUE(CopyFileA("C:\\setup\\plain", c.target, kFalse)) << c.target;
    EXPECT_EQ(Content(c.target), "new") << c.target;
    EXPECT_EQ(fs().Stat(m_temp.Host(c.target))->executable, c.copy_runnable) << c.target;
    ASSERT_TRUE(fs().Remove(m_temp.Host(c.target)).ok());
  }
}

TEST_F(CopyFileTest, RefusalsLeaveTheTargetAsItWas) {
  Put(kSource, "new");
  Put(kTarget, "old");
  struct Case {
    const char* from;
    const char* to;
    BOOL fail_if_exists;
    WinError error;
  } cases[] = {
      {"C:\\setup\\missing.dll", kTarget, kFalse, kErrorFileNotFound},
      {kSource, kTarget, kTrue, kErrorFileExists},
      {kTarget, kTarget, kFalse, kErrorSharingViolation},
      {"C:\\setup", kTarget, kFalse, kErrorAccessDenied},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(CopyFileA(c.from, c.to, c.fail_if_exists)) << c.from;
    EXPECT_EQ(GetLastError(), c.error) << c.from;
    EXPECT_EQ(Content(kTarget), "old") << c.from;
  }
}

TEST_F(CopyFileTest, AFailedWriteLeavesTheOldTargetWholeAndNoTemporaryFile) {
  Put(kSource, std::string(200000, 'n'));
  Put(kTarget, "old");
  testing::FaultPlan plan;
  plan.ops = {testing::FileOp::Write};
  plan.nth = 2;
  plan.kind = testing::FaultKind::ShortWrite;
  plan.error = kErrorDiskFull;
  m_faulty.Arm(plan);
  EXPECT_FALSE(CopyFileA(kSource, kTarget, kFalse));
  EXPECT_EQ(GetLastError(), kErrorDiskFull);
  m_faulty.Disarm();
  EXPECT_EQ(Content(kTarget), "old");
  auto entries = fs().ListFolder(HostParentFolder(m_temp.Host(kTarget)));
  ASSERT_TRUE(entries.ok());
  for (const FolderEntry& entry : *entries) {
    EXPECT_EQ(entry.name.find(".tmp"), std::string::npos) << entry.name;
  }
}

}  // namespace
}  // namespace plat
