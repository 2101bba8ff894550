// The install and uninstall steps in this process, on a temporary machine whose setup folder
// holds plain files in place of the suite (they copy like the real ones, and cannot be loaded or
// run, so every registration fails): the refusals before and during the copy, a copy onto
// itself, the hub that does not end, and what the uninstall removes and keeps. The real suite
// is installed by the end-to-end tests in tests/installer/.
#include "installer/install_steps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/data_folder.h"
#include "installer/setup_files.h"
#include "installer/uninstall_entry.h"
#include "platform/com/com_registry_internal.h"
#include "platform/registry/registry_api.h"
#include "platform/testing/dialog_test_support.h"

namespace vexasetup {
namespace {

using plat::HKEY_CURRENT_USER;
using plat::HKEY_LOCAL_MACHINE;

constexpr char kSource[] = "C:\\setup";
constexpr char kSystem[] = "C:\\WINDOWS\\system32";
constexpr char kDataFolder[] = "C:\\Documents and Settings\\vexa\\QRN\\VEXA";

class RecordingProgress : public SetupProgress {
 public:
  void ShowStatus(const std::string& text) override { statuses.push_back(text); }
  void StepIt() override { ++steps; }

  std::vector<std::string> statuses;
  int steps = 0;
};

class InstallStepsTest : public plat::testing::FakeFrontEndTest {
 protected:
  InstallStepsTest() {
    for (const char* name : kSuiteFiles) {
      Put(std::string(kSource) + "\\" + name, std::string("new ") + name);
    }
    m_options.hub_end_timeout_ms = 100;
    m_options.registration_timeout_ms = 100;
    m_options.end_processes = [this](const std::string& program, plat::DWORD) {
      m_ended.push_back(program);
      return m_hubs_left;
    };
  }

  plat::FileSystem& fs() { return m_temp.machine().fs(); }
  void Put(const std::string& windows_path, const std::string& content) {
    const std::string host = m_temp.Host(windows_path);
    std::string folder = plat::HostParentFolder(host);
    std::vector<std::string> missing;
    while (!fs().Stat(folder).ok()) {
      missing.push_back(folder);
      folder = plat::HostParentFolder(folder);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
      ASSERT_TRUE(fs().CreateFolder(*it).ok()) << *it;
    }
    ASSERT_TRUE(plat::WriteFileAtomically(fs(), host, content.data(), content.size()).ok());
  }
  std::string Content(const std::string& windows_path) {
    auto text = plat::ReadWholeFile(fs(), m_temp.Host(windows_path));
    return text.ok() ? *text : "<missing>";
  }
  std::string Installed(const std::string& name) {
    return Content(std::string(kSystem) + "\\" + name);
  }
  bool Exists(const std::string& windows_path) {
    return fs().Stat(m_temp.Host(windows_path)).ok();
  }
  bool Install(const std::string& source, std::string* error) {
    InstallSteps steps(m_progress, m_options);
    return steps.DoInstall(kSystem, source, error);
  }
  bool Uninstall(int answer, std::string* error) {
    m_front_end.box_answers = {answer};
    InstallSteps steps(m_progress, m_options);
    return steps.DoUninstall(kSystem, error);
  }
  void RecordInstallPath(const std::string& path) {
    plat::HKEY key = nullptr;
    ASSERT_EQ(plat::RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\QRN\\VEXA", 0, nullptr, 0,
                                    plat::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              plat::ERROR_SUCCESS);
    ASSERT_EQ(plat::RegSetValueExA(key, "Install Path", 0, plat::REG_SZ,
                                   reinterpret_cast<const plat::BYTE*>(path.c_str()),
                                   static_cast<plat::DWORD>(path.size() + 1)),
              plat::ERROR_SUCCESS);
    plat::RegCloseKey(key);
    ASSERT_TRUE(plat::SUCCEEDED(plat::detail::SetRegistryString(
        HKEY_LOCAL_MACHINE, "SOFTWARE\\QRN\\VEXA\\servers", "a", "b")));
  }
  static bool KeyExists(plat::HKEY root, const std::string& path) {
    return plat::detail::RegistryKeyExists(root, path);
  }

  RecordingProgress m_progress;
  SetupOptions m_options;
  std::vector<std::string> m_ended;
  std::size_t m_hubs_left = 0;
};

TEST_F(InstallStepsTest, ASetupFolderWithAFileMissingOrUnreadableChangesNothing) {
  struct Case {
    const char* name;
    bool folder;  // a folder where the file should be: cannot be read as a file
    const char* error;
  } cases[] = {
      {"Dorvik.dll", false, "复制Dorvik.dll不成功！\r\n请确认关闭已经打开Ossen的浏览器！错误码：2"},
      {"Nuvabe.mdb", true, "复制Nuvabe.mdb不成功！\r\n请确认关闭已经打开Ossen的浏览器！错误码：5"},
  };
  for (const Case& c : cases) {
    const std::string path = std::string(kSource) + "\\" + c.name;
    ASSERT_TRUE(fs().Remove(m_temp.Host(path)).ok());
    if (c.folder) {
      ASSERT_TRUE(fs().CreateFolder(m_temp.Host(path)).ok());
    }
    std::string error;
    EXPECT_FALSE(Install(kSource, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(Installed("VEXAClient.dll"), "<missing>") << "nothing was copied";
    EXPECT_EQ(m_progress.steps, 0);
    if (c.folder) {
      ASSERT_TRUE(fs().RemoveFolder(m_temp.Host(path)).ok());
    }
    Put(path, "new");
  }
}

TEST_F(InstallStepsTest, AHubThatDoesNotEndKeepsItsInstalledProgramWhole) {
  Put(std::string(kSystem) + "\\Kestrin.exe", "old hub");
  m_hubs_left = 1;
  std::string error;
  EXPECT_FALSE(Install(kSource, &error));
  EXPECT_EQ(error, "复制Kestrin.exe出错，请确认关闭已经打开Ossen的浏览器！错误码：32");
  EXPECT_EQ(m_ended, std::vector<std::string>{"C:\\WINDOWS\\system32\\Kestrin.exe"});
  EXPECT_EQ(Installed("Kestrin.exe"), "old hub");
  EXPECT_EQ(Installed("VEXAClient.dll"), "new VEXAClient.dll") << "the file before it stays";
  EXPECT_EQ(Installed("VEXA.dll"), "<missing>") << "nothing after it";
}

TEST_F(InstallStepsTest, EveryFileIsCopiedOverTheOldOneThenTheFirstRegistrationFails) {
  for (const char* name : kSuiteFiles) {
    Put(std::string(kSystem) + "\\" + name, "old");
  }
  std::string error;
  EXPECT_FALSE(Install(kSource, &error));
  for (const char* name : kSuiteFiles) {
    EXPECT_EQ(Installed(name), std::string("new ") + name);
  }
  EXPECT_EQ(m_progress.steps, 11);
  EXPECT_EQ(error, "装载VEXAClient.dll不成功！") << "a plain file is no library";
  EXPECT_EQ(m_progress.statuses, (std::vector<std::string>{"正在检查文件版本...", "正在复制文件...",
                                                           "正在注册控件..."}));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
}

TEST_F(InstallStepsTest, TheInstalledCopyRunFromTheSystemDirectorySkipsEveryCopy) {
  for (const char* name : kSuiteFiles) {
    Put(std::string(kSystem) + "\\" + name, std::string("installed ") + name);
  }
  std::string error;
  EXPECT_FALSE(Install("c:\\windows\\SYSTEM32", &error));
  EXPECT_EQ(error, "装载VEXAClient.dll不成功！") << "past the copies, to the registrations";
  for (const char* name : kSuiteFiles) {
    EXPECT_EQ(Installed(name), std::string("installed ") + name) << "a copy onto itself";
  }
  EXPECT_TRUE(m_ended.empty()) << "its own hub is not ended to copy nothing";
}

TEST_F(InstallStepsTest, PathsThatDoNotFitTheirBuffersAreRefused) {
  std::string source = "C:\\" + std::string(200, 's') + "\\" + std::string(45, 't');
  std::string error;
  EXPECT_FALSE(Install(source, &error));
  EXPECT_EQ(error, "复制VEXAClient.dll不成功！\r\n请确认关闭已经打开Ossen的浏览器！错误码：206");
  std::string path;
  EXPECT_TRUE(JoinPath(std::string(240, 'a'), "VEXASetup.exe", &path));
  EXPECT_FALSE(JoinPath(std::string(242, 'a'), "VEXASetup.exe", &path));
  EXPECT_TRUE(JoinPath("Z:\\", "VEXA.dll", &path));
  EXPECT_EQ(path, "Z:\\VEXA.dll");
}

TEST_F(InstallStepsTest, UninstallGoesPastFailingUnregistrationsAndKeepsOnlyTheInstaller) {
  for (const char* name : kSuiteFiles) {
    Put(std::string(kSystem) + "\\" + name, "installed");
  }
  ASSERT_TRUE(CreateUninstallEntry(kSystem));
  std::string error;
  EXPECT_TRUE(Uninstall(plat::IDNO, &error)) << error;
  for (const char* name : kSuiteFiles) {
    EXPECT_EQ(Exists(std::string(kSystem) + "\\" + name), std::string(name) == kInstallerFile)
        << name;
  }
  EXPECT_EQ(m_progress.steps, 6) << "every component was tried";
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  EXPECT_EQ(m_ended.size(), 1u) << "a hub left running is ended before its file goes";
}

TEST_F(InstallStepsTest, TheDataFolderGoesOnlyOnYesAndOnlyWhenItIsTheSuites) {
  struct Case {
    const char* install_path;  // "" records none
    bool sys_data;
    int answer;
    bool succeeds;
    bool folder_left;
  } cases[] = {
      {kDataFolder, true, plat::IDYES, true, false},
      {kDataFolder, true, plat::IDNO, true, true},
      {"", true, plat::IDYES, true, true},                                // nothing recorded
      {kDataFolder, false, plat::IDYES, false, true},                     // no SysData in it
      {"C:\\Documents and Settings\\vexa", true, plat::IDYES, false, true},  // not QRN\VEXA
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.install_path) + (c.sys_data ? " with SysData" : "") +
                 (c.answer == plat::IDYES ? " Yes" : " No"));
    const std::string folder = *c.install_path != '\0' ? c.install_path : kDataFolder;
    Put(folder + (c.sys_data ? "\\SysData\\User.db" : "\\User.db"), "users");
    Put(std::string(kSystem) + "\\VEXA.dll", "installed");
    if (*c.install_path != '\0') {
      RecordInstallPath(c.install_path);
    }
    std::string error;
    EXPECT_EQ(Uninstall(c.answer, &error), c.succeeds);
    EXPECT_EQ(error, c.succeeds ? "" : "删除文件出错！");
    EXPECT_EQ(Exists(folder), c.folder_left);
    EXPECT_EQ(KeyExists(HKEY_CURRENT_USER, "SOFTWARE\\QRN\\VEXA"), *c.install_path != '\0' && c.folder_left);
    EXPECT_EQ(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\QRN\\VEXA\\servers"),
              *c.install_path != '\0' && c.folder_left);
    EXPECT_EQ(Exists(std::string(kSystem) + "\\VEXA.dll"), !c.succeeds)
        << "a refused data folder stops the uninstall";
    (void)plat::RegDeleteTreeA(HKEY_CURRENT_USER, "SOFTWARE\\QRN");
    (void)plat::RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\QRN");
    (void)plat::DeleteTree(fs(), m_temp.Host(folder));
  }
}

TEST_F(InstallStepsTest, TheUninstallEntryQuotesItsProgramAndGoesWithWhateverWasAddedByHand) {
  ASSERT_TRUE(CreateUninstallEntry("C:\\WINDOWS\\system32"));
  std::string value;
  ASSERT_TRUE(plat::detail::ReadRegistryString(HKEY_LOCAL_MACHINE, kUninstallKey,
                                               "UninstallString", &value));
  EXPECT_EQ(value, "\"C:\\WINDOWS\\system32\\VEXASetup.exe\" UNINSTALL");
  ASSERT_TRUE(plat::detail::ReadRegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName",
                                               &value));
  EXPECT_EQ(value, kDisplayName);
  ASSERT_TRUE(plat::SUCCEEDED(plat::detail::SetRegistryString(
      HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + "\\Added", "x", "y")));
  DeleteUninstallEntry();
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
}

}  // namespace
}  // namespace vexasetup
