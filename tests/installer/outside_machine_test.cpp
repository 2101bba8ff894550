// The installer against paths that lead out of its machine: a data folder recorded on drive Z:
// (the host's root) or reached through a link, and a system folder that is a link to a host
// folder. Each host folder is compared, file by file, before and after the real VEXASetup.exe
// ran on it: nothing outside the machine may change.
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "tests/installer/installer_fixture.h"

namespace installer_test {
namespace {

namespace fs = std::filesystem;

class OutsideTheMachineTest : public InstallerTest {
 protected:
  OutsideTheMachineTest() : m_host(plat::testing::MakeTempFolder("host-folder")) {}
  ~OutsideTheMachineTest() override { plat::testing::RemoveTree(m_host); }

  // Every entry under the host folder (links not followed): its content, or what it is.
  std::map<std::string, std::string> HostSnapshot() {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(m_host)) {
      const std::string relative = fs::relative(entry.path(), m_host).string();
      entries[relative] = entry.is_symlink()     ? "<link>"
                          : entry.is_directory() ? "<folder>"
                                                 : FileBytes(entry.path().string());
    }
    return entries;
  }

  // A host path as the machine names it on drive Z:.
  static std::string OnDriveZ(const std::string& host_path) {
    std::string windows = "Z:" + host_path;
    for (char& c : windows) {
      c = c == '/' ? '\\' : c;
    }
    return windows;
  }

  std::string m_host;
};

TEST_F(OutsideTheMachineTest, AnUninstallNeverTakesAHostFolderShapedAsTheDataFolder) {
  ASSERT_EQ(Install().exit_code, 0);
  fs::create_directories(m_host + "/QRN/VEXA/SysData");
  std::ofstream(m_host + "/QRN/VEXA/SysData/User.db") << "a host's own file";
  const std::string profile = "C:\\Documents and Settings\\vexa";
  fs::create_directory_symlink(m_host, Host(profile) + "/Linked");
  fs::create_directories(Host(profile + "\\Inside"));
  fs::create_directory_symlink(Host(profile + "\\Inside"), Host(profile) + "/QRN");
  fs::create_directories(Host(profile + "\\Inside\\VEXA\\SysData"));
  const auto before = HostSnapshot();

  for (const std::string& recorded :
       {OnDriveZ(m_host + "/QRN/VEXA"), profile + "\\Linked\\QRN\\VEXA", profile + "\\QRN\\VEXA"}) {
    ASSERT_TRUE(plat::SUCCEEDED(plat::detail::SetRegistryString(
        plat::HKEY_CURRENT_USER, "SOFTWARE\\QRN\\VEXA", "Install Path", recorded)));
    SetupRun uninstall = UninstallThroughTheEntry("IDYES");
    EXPECT_EQ(uninstall.exit_code, 1) << recorded;
    EXPECT_EQ(uninstall.Boxes().back(), u8"删除文件出错！") << recorded;
    EXPECT_EQ(HostSnapshot(), before) << recorded;
    EXPECT_TRUE(fs::exists(Host(profile + "\\Inside\\VEXA\\SysData"))) << recorded;
    EXPECT_TRUE(fs::exists(SystemFile("VEXA.dll"))) << "the uninstall goes no further: " << recorded;
  }
}

TEST_F(OutsideTheMachineTest, ASystemFolderLinkedOutsideIsNeitherWrittenNorEmptied) {
  std::ofstream(m_host + "/VEXA.dll") << "a host's own library";
  std::ofstream(m_host + "/notes.txt") << "a host's own notes";
  // A hub that tells when it was run.
  std::ofstream(m_host + "/Kestrin.exe") << "#!/bin/sh\ntouch \"$(dirname \"$0\")/hub-ran\"\n";
  fs::permissions(m_host + "/Kestrin.exe", fs::perms::owner_all);
  fs::remove_all(SystemFile(""));
  fs::create_directory_symlink(m_host, Host("C:\\WINDOWS\\system32"));
  const auto before = HostSnapshot();

  SetupRun uninstall = RunSetup(kSetupFolder + "/VEXASetup.exe", {"UNINSTALL"}, UninstallAnswers("IDNO"));
  EXPECT_EQ(uninstall.exit_code, 0) << ::testing::PrintToString(uninstall.Boxes());
  EXPECT_EQ(HostSnapshot(), before);

  SetupRun install = Install();
  EXPECT_EQ(install.exit_code, 1);
  ASSERT_FALSE(install.Boxes().empty());
  EXPECT_EQ(install.Boxes().back(),
            u8"复制VEXAClient.dll不成功！\r\n请确认关闭已经打开Ossen的浏览器！错误码：5");
  EXPECT_EQ(HostSnapshot(), before);
}

}  // namespace
}  // namespace installer_test
