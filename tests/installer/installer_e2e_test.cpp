// VEXASetup.exe end to end: the program built into the setup folder runs as its own process on a
// fresh temporary machine, answered by the scripted front-end, and installs the suite from that
// folder; the uninstall entry's command uninstalls it again.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/kernel/program_process.h"
#include "tests/installer/installer_fixture.h"

namespace installer_test {
namespace {

using plat::HKEY_CLASSES_ROOT;
using plat::HKEY_CURRENT_USER;
using plat::HKEY_LOCAL_MACHINE;
using plat::detail::RegistryKeyExists;

TEST_F(InstallerTest, InstallsRegistersAndIsUninstalledByItsEntrysCommand) {
  SetupRun install = Install();
  ASSERT_EQ(install.exit_code, 0) << ::testing::PrintToString(install.Boxes());
  EXPECT_EQ(install.Boxes(),
            (std::vector<std::string>{u8"注意：在安装Ossen前端组件时，必须关闭已经打开Ossen的IE浏览器！",
                                      u8"你确定需要安装Ossen前端组件吗？", u8"安装成功"}));
  ExpectCompleteInstall();

  MakeUserData();
  SetupRun uninstall = UninstallThroughTheEntry("IDNO");
  ASSERT_EQ(uninstall.exit_code, 0) << ::testing::PrintToString(uninstall.Boxes());
  EXPECT_EQ(uninstall.Boxes().back(), u8"卸载成功");
  for (const std::string& name : kSuiteFiles) {
    EXPECT_EQ(std::filesystem::exists(SystemFile(name)), name == "VEXASetup.exe") << name;
  }
  for (const auto& [progid, file] : kLibraryClasses) {
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, progid)) << progid;
  }
  EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, kHubClass));
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  EXPECT_TRUE(std::filesystem::exists(Host(std::string(kDataFolder) + "\\SysData\\User.db")))
      << "No to the certificate question keeps the data";
  EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, "SOFTWARE\\QRN\\VEXA"));
}

TEST_F(InstallerTest, YesToTheCertificateQuestionTakesTheDataFolderAndProductKey) {
  ASSERT_EQ(Install().exit_code, 0);
  MakeUserData();
  // The entry edited by hand: another switch, and a key added below it.
  ASSERT_TRUE(plat::SUCCEEDED(plat::detail::SetRegistryString(
      HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString",
      "\"" + kSystem + "\\VEXASetup.exe\"   /remove")));
  ASSERT_TRUE(plat::SUCCEEDED(plat::detail::SetRegistryString(
      HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + "\\Notes", "by", "hand")));
  SetupRun uninstall = UninstallThroughTheEntry("IDYES");
  ASSERT_EQ(uninstall.exit_code, 0) << ::testing::PrintToString(uninstall.Boxes());
  EXPECT_FALSE(std::filesystem::exists(Host(kDataFolder)));
  EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, "SOFTWARE\\QRN\\VEXA"));
  EXPECT_FALSE(std::filesystem::exists(SystemFile("VEXA.dll")));
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
}

TEST_F(InstallerTest, RefusalsEndWithTheirMessageAndLeaveTheMachineAsItWas) {
  // A setup folder with a file missing.
  const std::string partial = SetupCopy({{"Gravlib.dll", ""}});
  SetupRun missing = RunSetup(partial + "/VEXASetup.exe", {}, kInstallAnswers);
  plat::testing::RemoveTree(partial);
  EXPECT_EQ(missing.exit_code, 1);
  ASSERT_FALSE(missing.Boxes().empty());
  EXPECT_EQ(missing.Boxes().back(),
            u8"复制Gravlib.dll不成功！\r\n请确认关闭已经打开Ossen的浏览器！错误码：2");
  for (const std::string& name : kSuiteFiles) {
    EXPECT_FALSE(std::filesystem::exists(SystemFile(name))) << name;
  }

  // No to the question: no dialog, nothing done.
  SetupRun declined = RunSetup(kSetupFolder + "/VEXASetup.exe", {},
                               {kInstallAnswers[0], "MessageBox IDNO"});
  EXPECT_EQ(declined.exit_code, 2);
  for (const plat::FrontEndEvent& event : declined.events) {
    EXPECT_NE(event.kind, "Dialog");
  }
  EXPECT_FALSE(std::filesystem::exists(SystemFile("VEXA.dll")));

  // A data folder whose path is not the suite's is never deleted, and stops the uninstall.
  ASSERT_EQ(Install().exit_code, 0);
  ASSERT_TRUE(plat::SUCCEEDED(plat::detail::SetRegistryString(HKEY_CURRENT_USER, "SOFTWARE\\QRN\\VEXA",
                                                        "Install Path", "C:\\WINDOWS")));
  SetupRun refused = UninstallThroughTheEntry("IDYES");
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.Boxes().back(), u8"删除文件出错！");
  EXPECT_TRUE(std::filesystem::exists(SystemFile("VEXA.dll")));
  EXPECT_TRUE(std::filesystem::exists(Host("C:\\WINDOWS\\system32")));
}

TEST_F(InstallerTest, AHubWhoseRegistrationFailsOrHangsFailsTheInstall) {
  ASSERT_TRUE(m_temp.machine().SetSetting("setup", "RegistrationTimeoutMs", "300").ok());
  for (const char* hub : {"#!/bin/sh\nexit 1\n", "#!/bin/sh\nwhile :; do sleep 1; done\n"}) {
    const std::string folder = SetupCopy({{"Kestrin.exe", hub}});
    SetupRun run = RunSetup(folder + "/VEXASetup.exe", {}, kInstallAnswers);
    plat::testing::RemoveTree(folder);
    EXPECT_EQ(run.exit_code, 1) << hub;
    ASSERT_FALSE(run.Boxes().empty());
    EXPECT_EQ(run.Boxes().back(), u8"调用Kestrin.exe的注册函数失败！") << hub;
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey)) << hub;
  }
}

// A setup folder that lost its file modes (unpacked from an archive that keeps none) still
// installs a hub that runs and registers.
TEST_F(InstallerTest, AHubCopiedWithoutItsRunRightIsInstalledRunnable) {
  const std::string folder = SetupCopy({});
  std::filesystem::permissions(folder + "/Kestrin.exe",
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  SetupRun run = RunSetup(folder + "/VEXASetup.exe", {}, kInstallAnswers);
  plat::testing::RemoveTree(folder);
  ASSERT_EQ(run.exit_code, 0) << ::testing::PrintToString(run.Boxes());
  ExpectCompleteInstall();
}

TEST_F(InstallerTest, AnInstallOverARunningHubEndsOnlyTheInstalledHub) {
  ASSERT_EQ(Install().exit_code, 0);
  auto installed = plat::StartProgram(kSystem + "\\Kestrin.exe", {"-Embedding"});
  ASSERT_TRUE(installed.ok());
  // A program of the same name elsewhere is none of the installer's business.
  std::filesystem::create_directories(Host("C:\\Other"));
  std::filesystem::copy_file("/bin/sleep", Host("C:\\Other\\Kestrin.exe"));
  auto other = plat::StartProgram("C:\\Other\\Kestrin.exe", {"60"});
  ASSERT_TRUE(other.ok());

  SetupRun again = Install();
  EXPECT_EQ(again.exit_code, 0) << ::testing::PrintToString(again.Boxes());
  auto ended = plat::WaitForProgram(*installed, 10000);
  ASSERT_TRUE(ended.ok()) << "the installed hub still runs";
  EXPECT_EQ(*ended, 128 + SIGKILL);
  EXPECT_TRUE(plat::WaitForProgram(*other, 0).status().Is(plat::kWaitTimeout));
  plat::EndProgram(*other);
  ExpectCompleteInstall();
}

TEST_F(InstallerTest, AnInstallKilledAtAnyPointEndsCompleteWhenRunAgain) {
  // Killed ever later, each run on what the one before left; then one run to the end.
  for (int delay_ms : {0, 20, 60, 150, 300, 600, 1000}) {
    Answer(kInstallAnswers);
    const pid_t pid = Start(kSetupFolder + "/VEXASetup.exe", {});
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    kill(pid, SIGKILL);
    (void)Finish(pid);
  }
  SetupRun last = Install();
  ASSERT_EQ(last.exit_code, 0) << ::testing::PrintToString(last.Boxes());
  ExpectCompleteInstall();
}

}  // namespace
}  // namespace installer_test
