#include "platform/kernel/reboot.h"

#include <gtest/gtest.h>

#include "platform/machine/run_right.h"
#include "platform/testing/temp_machine.h"

namespace plat {
namespace {

void Put(Machine& m, const std::string& windows_path, const std::string& content) {
  auto host = m.ResolvePath(windows_path);
  ASSERT_TRUE(host.ok());
  ASSERT_TRUE(WriteFileAtomically(m.fs(), *host, content.data(), content.size()).ok());
}

std::string Get(Machine& m, const std::string& windows_path) {
  auto host = m.ResolvePath(windows_path);
  auto text = ReadWholeFile(m.fs(), *host);
  return text.ok() ? *text : "<missing>";
}

TEST(RebootTest, AppliesRecordedAndWininitRenamesInOrder) {
  testing::TempMachine temp;
  Machine& m = temp.machine();
  Put(m, "C:\\WINDOWS\\system32\\new.dll", "new");
  Put(m, "C:\\WINDOWS\\system32\\old.dll", "old");
  Put(m, "C:\\WINDOWS\\system32\\gone.tmp", "x");
  Put(m, "C:\\WINDOWS\\system32\\b.new", "b");
  ASSERT_TRUE(RecordPendingRename(m, {"C:\\WINDOWS\\system32\\new.dll",
                                      "C:\\WINDOWS\\system32\\old.dll"}).ok());
  ASSERT_TRUE(RecordPendingRename(m, {"C:\\WINDOWS\\system32\\gone.tmp", ""}).ok());
  Put(m, "C:\\WINDOWS\\wininit.ini",
      "[rename]\r\nC:\\WINDOWS\\system32\\b.dll=C:\\WINDOWS\\system32\\b.new\r\n");
  ASSERT_TRUE(RecordRebootRequest(m, "update").ok());

  auto pending = ListPendingRenames(m);
  ASSERT_TRUE(pending.ok());
  ASSERT_EQ(pending->size(), 3u);
  EXPECT_TRUE(IsRebootRequested(m));

  std::vector<std::string> outcome;
  EXPECT_TRUE(Reboot(m, &outcome).ok());
  EXPECT_EQ(outcome.size(), 3u);
  EXPECT_EQ(Get(m, "C:\\WINDOWS\\system32\\old.dll"), "new");
  EXPECT_EQ(Get(m, "C:\\WINDOWS\\system32\\gone.tmp"), "<missing>");
  EXPECT_EQ(Get(m, "C:\\WINDOWS\\system32\\b.dll"), "b");
  EXPECT_FALSE(IsRebootRequested(m));
  EXPECT_TRUE(ListPendingRenames(m)->empty());
}

// A file left for the reboot was written without a run right; it runs like the program it
// replaces, or as the program its new name makes it.
TEST(RebootTest, AFileRenamedOverAProgramRunsLikeIt) {
  testing::TempMachine temp;
  Machine& m = temp.machine();
  struct Case {
    const char* to;
    bool replaced_runnable;  // a file is at to, runnable or not; none for a program's name
    bool runnable;
  } cases[] = {
      {"C:\\WINDOWS\\system32\\tool.bin", true, true},
      {"C:\\WINDOWS\\system32\\VEXA.dll", false, false},
      {"C:\\WINDOWS\\system32\\New.Exe", false, true},
  };
  int index = 0;
  for (const Case& c : cases) {
    const std::string from = "C:\\WINDOWS\\system32\\staged" + std::to_string(index++);
    Put(m, from, "new");
    if (!IsProgramFileName(c.to)) {
      Put(m, c.to, "old");
      ASSERT_TRUE(m.fs().SetExecutable(*m.ResolvePath(c.to), c.replaced_runnable).ok());
    }
    ASSERT_TRUE(RecordPendingRename(m, {from, c.to}).ok());
  }
  ASSERT_TRUE(Reboot(m, nullptr).ok());
  for (const Case& c : cases) {
    EXPECT_EQ(Get(m, c.to), "new") << c.to;
    EXPECT_EQ(m.fs().Stat(*m.ResolvePath(c.to))->executable, c.runnable) << c.to;
  }
}

TEST(RebootTest, GoesOnPastAFailingRename) {
  testing::TempMachine temp;
  Machine& m = temp.machine();
  Put(m, "C:\\a", "a");
  ASSERT_TRUE(RecordPendingRename(m, {"C:\\missing", "C:\\x"}).ok());
  ASSERT_TRUE(RecordPendingRename(m, {"C:\\a", "C:\\b"}).ok());
  std::vector<std::string> outcome;
  Status status = Reboot(m, &outcome);
  EXPECT_EQ(status.code(), kErrorFileNotFound);
  EXPECT_EQ(Get(m, "C:\\b"), "a");
  EXPECT_TRUE(ListPendingRenames(m)->empty());
}

}  // namespace
}  // namespace plat
