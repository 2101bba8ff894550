#include "platform/machine/machine.h"

#include <gtest/gtest.h>

#include "platform/testing/temp_machine.h"

namespace plat {
namespace {

using testing::TempMachine;

TEST(MachineTest, LaysOutDefaultMachine) {
  TempMachine temp;
  Machine& m = temp.machine();
  EXPECT_EQ(m.SystemDirectory(), "C:\\WINDOWS\\system32");
  EXPECT_EQ(m.UserProfile(), "C:\\Documents and Settings\\vexa");
  WindowsVersion v = m.windows_version();
  EXPECT_EQ(v.platform, WindowsVersion::kWindowsNT);
  EXPECT_EQ(v.major, 5);
  EXPECT_EQ(v.minor, 1);
  EXPECT_TRUE(m.fs().Stat(temp.root() + "/drive_c/WINDOWS/system32").ok());
  EXPECT_EQ(&CurrentMachine(), &m);
}

TEST(MachineTest, ResolvesWindowsPathsWithoutRegardToCase) {
  TempMachine temp;
  Machine& m = temp.machine();
  ASSERT_TRUE(m.fs().CreateFolder(temp.root() + "/drive_c/SysData").ok());
  struct Case {
    std::string windows;
    std::string host;
  } cases[] = {
      {"C:\\sysdata\\User.db", "/drive_c/SysData/User.db"},
      {"c:/SYSDATA/x", "/drive_c/SysData/x"},
      {"C:\\windows\\SYSTEM32\\VEXALog.txt", "/drive_c/WINDOWS/system32/VEXALog.txt"},
      {"C:\\a\\..\\..\\SysData", "/drive_c/SysData"},
      {"\\WINDOWS", "/drive_c/WINDOWS"},
      {"C:\\New\\Folder", "/drive_c/New/Folder"},
  };
  for (const Case& c : cases) {
    auto host = m.ResolvePath(c.windows);
    ASSERT_TRUE(host.ok()) << c.windows << ": " << host.status().ToString();
    EXPECT_EQ(*host, temp.root() + c.host) << c.windows;
  }
  auto z = m.ResolvePath("Z:\\tmp");
  ASSERT_TRUE(z.ok());
  EXPECT_EQ(*z, "/tmp");
}

TEST(MachineTest, RefusesBadPaths) {
  TempMachine temp;
  Machine& m = temp.machine();
  struct Case {
    std::string path;
    WinError code;
  } cases[] = {
      {"C:\\" + std::string(257, 'a'), kErrorFilenameExcedRange},
      {"C:\\a*b", kErrorInvalidName},
      {"C:\\a?b", kErrorInvalidName},
      {"Q:\\x", kErrorPathNotFound},
      {"\\\\server\\share", kErrorBadPathname},
      {"", kErrorPathNotFound},
  };
  for (const Case& c : cases) {
    auto host = m.ResolvePath(c.path);
    EXPECT_EQ(host.status().code(), c.code) << c.path.substr(0, 20);
  }
  // 259 characters still fit MAX_PATH with the NUL.
  EXPECT_TRUE(m.ResolvePath("C:\\" + std::string(256, 'a')).ok());
}

TEST(MachineTest, ReadsVersionAndUserFromSettings) {
  TempMachine temp({}, "[windows]\nplatform=9x\nmajor=4\nminor=10\n[user]\nname=Li\nadmin=no\n");
  Machine& m = temp.machine();
  EXPECT_EQ(m.windows_version().platform, WindowsVersion::kWindows9x);
  EXPECT_EQ(m.windows_version().minor, 10);
  EXPECT_FALSE(m.user_is_admin());
  EXPECT_EQ(m.ExpandEnvironmentStrings("%USERPROFILE%\\QRN\\VEXA"),
            "C:\\Documents and Settings\\Li\\QRN\\VEXA");
  EXPECT_EQ(m.ExpandEnvironmentStrings("%NOPE%\\x%"), "%NOPE%\\x%");
}

}  // namespace
}  // namespace plat
