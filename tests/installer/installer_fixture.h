// The installer's end-to-end fixture: a fresh temporary machine whose person at the screen
// answers from a script the test writes, VEXASetup.exe run from the setup folder (or from where
// the uninstall entry says) as its own process, and checks of what a user of the machine would
// find afterwards: the system folder, the registry, the uninstall entry.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/com/com_registry_internal.h"
#include "platform/kernel/host_spawn.h"
#include "platform/registry/registry_api.h"
#include "platform/testing/temp_machine.h"
#include "platform/text/gbk.h"

namespace installer_test {

inline const std::string kSetupFolder = VEXA_SETUP_FOLDER;
inline const std::string kSystem = "C:\\WINDOWS\\system32";
inline constexpr char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QRNVEXA";
inline constexpr char kHubClass[] = "CLSID\\{5934D036-B70B-4DE4-8096-2CFDCB195F43}";
inline constexpr char kDataFolder[] = "C:\\Documents and Settings\\vexa\\QRN\\VEXA";

inline const std::vector<std::string> kSuiteFiles = {
    "VEXAClient.dll", "Kestrin.exe",     "VEXA.dll",   "Olvar.dll",     "Gravlib.dll",   "Nuvabe.mdb",
    "Brevin.ini",     "VEXAAddress.dll", "Dorvik.dll", "VEXASetup.exe", "TivAddress.dll"};

// The class each library registers, by ProgID.
inline const std::vector<std::pair<std::string, std::string>> kLibraryClasses = {
    {"VEXA.CertAdmin", "VEXA.dll"},
    {"VEXAClient.Chunnel", "VEXAClient.dll"},
    {"VEXAAddress.VEXAAddressNote", "VEXAAddress.dll"},
    {"TivAddress.TivAddressNote", "TivAddress.dll"},
    {"Dorvik.MButton", "Dorvik.dll"},
};

inline const std::vector<std::string> kInstallAnswers = {
    u8"MessageBox IDOK 注意：在安装Ossen前端组件时，必须关闭已经打开Ossen的IE浏览器！",
    u8"MessageBox IDYES 你确定需要安装Ossen前端组件吗？",
    "Dialog 102 VEXASetup",
    "Wait",
    u8"MessageBox IDOK 安装成功",
};

inline std::vector<std::string> UninstallAnswers(const char* remove_data) {
  return {u8"MessageBox IDYES 你确定需要卸载Ossen前端组件吗？", "Dialog 102 VEXASetup", "Wait",
          std::string("MessageBox ") + remove_data + u8" 是否要删除用户的证书？",
          u8"MessageBox IDOK 卸载成功"};
}

inline std::string FileBytes(const std::string& host_path) {
  std::ifstream in(host_path, std::ios::binary);
  if (!in) {
    return "<missing>";
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct SetupRun {
  int exit_code = -1;
  std::vector<plat::FrontEndEvent> events;  // what the person saw during the run

  // The texts of the message boxes shown.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (const plat::FrontEndEvent& event : events) {
      if (event.kind == "MessageBox") {
        texts.push_back(plat::GbkToUtf8(event.text));
      }
    }
    return texts;
  }
};

class InstallerTest : public ::testing::Test {
 protected:
  explicit InstallerTest(const std::string& settings = "")
      : m_temp({}, "[frontend]\nscript=person.script\n" + settings) {}

  std::string Host(const std::string& windows_path) { return m_temp.Host(windows_path); }
  std::string SystemFile(const std::string& name) { return Host(kSystem + "\\" + name); }

  // Gives the person at the screen these answers from now on (script lines, UTF-8).
  void Answer(const std::vector<std::string>& lines) {
    std::ofstream script(m_temp.root() + "/person.script", std::ios::trunc);
    for (const std::string& line : lines) {
      script << line << "\n";
    }
    std::filesystem::remove(m_temp.root() + "/run/frontend.pos");
  }

  pid_t Start(const std::string& host_program, const std::vector<std::string>& arguments) {
    m_seen_before = Transcript().size();
    // Started in a folder without the suite's files: the installer takes them from its own.
    auto child = plat::SpawnProcess(host_program, arguments,
                                    {{"VEXA_MACHINE=" + m_temp.root()}, m_temp.root(), false, false});
    EXPECT_TRUE(child.ok()) << child.status().ToString();
    return child.ok() ? *child : -1;
  }

  SetupRun Finish(pid_t pid) {
    SetupRun run;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
      run.exit_code = WEXITSTATUS(status);
    }
    std::vector<plat::FrontEndEvent> all = Transcript();
    run.events.assign(all.begin() + static_cast<std::ptrdiff_t>(std::min(m_seen_before, all.size())),
                      all.end());
    return run;
  }

  SetupRun RunSetup(const std::string& host_program, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& answers) {
    Answer(answers);
    return Finish(Start(host_program, arguments));
  }

  SetupRun Install() { return RunSetup(kSetupFolder + "/VEXASetup.exe", {}, kInstallAnswers); }

  // A copy of the setup folder in a temporary folder (removed by the caller) with replace's files
  // (name -> content; an empty content leaves the file out; programs stay runnable).
  static std::string SetupCopy(const std::vector<std::pair<std::string, std::string>>& replace) {
    const std::string folder = plat::testing::MakeTempFolder("setup-copy");
    for (const std::string& name : kSuiteFiles) {
      std::filesystem::copy_file(kSetupFolder + "/" + name, folder + "/" + name);
    }
    for (const auto& [name, content] : replace) {
      const std::string path = folder + "/" + name;
      std::filesystem::remove(path);
      if (!content.empty()) {
        std::ofstream(path) << content;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
      }
    }
    return folder;
  }

  // Runs the command of the uninstall entry as the system's software list does.
  SetupRun UninstallThroughTheEntry(const char* remove_data) {
    std::string command;
    EXPECT_TRUE(plat::detail::ReadRegistryString(plat::HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString", &command));
    EXPECT_EQ(command.front(), '"') << command;
    const std::size_t end = command.find('"', 1);
    EXPECT_NE(end, std::string::npos) << command;
    const std::string program = command.substr(1, end - 1);
    std::vector<std::string> arguments;
    std::istringstream rest(command.substr(end + 1));
    for (std::string word; rest >> word;) {
      arguments.push_back(word);
    }
    return RunSetup(Host(program), arguments, UninstallAnswers(remove_data));
  }

  std::vector<plat::FrontEndEvent> Transcript() {
    auto events = m_temp.machine().front_end().Transcript();
    return events.ok() ? *events : std::vector<plat::FrontEndEvent>{};
  }

  std::string InprocServer(const std::string& progid) {
    std::string clsid;
    std::string path;
    if (!plat::detail::ReadRegistryString(plat::HKEY_CLASSES_ROOT, progid + "\\CLSID", "", &clsid) ||
        !plat::detail::ReadRegistryString(plat::HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\InprocServer32", "", &path)) {
      return "<not registered>";
    }
    return path;
  }

  void ExpectCompleteInstall() {
    for (const std::string& name : kSuiteFiles) {
      EXPECT_EQ(FileBytes(SystemFile(name)), FileBytes(kSetupFolder + "/" + name)) << name;
    }
    EXPECT_TRUE(m_temp.machine().fs().Stat(SystemFile("Kestrin.exe"))->executable);
    for (const auto& [progid, file] : kLibraryClasses) {
      EXPECT_EQ(InprocServer(progid), kSystem + "\\" + file) << progid;
    }
    std::string hub;
    EXPECT_TRUE(plat::detail::ReadRegistryString(plat::HKEY_CLASSES_ROOT, std::string(kHubClass) + "\\LocalServer32",
                                   "", &hub));
    EXPECT_NE(hub.find(kSystem + "\\Kestrin.exe"), std::string::npos) << hub;
    std::string name;
    EXPECT_TRUE(plat::detail::ReadRegistryString(plat::HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName", &name));
    EXPECT_EQ(plat::GbkToUtf8(name), u8"QRNOssen前端组件");
    for (const auto& entry : std::filesystem::directory_iterator(SystemFile(""))) {
      EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
          << "a copy's temporary file was left: " << entry.path();
    }
  }

  // The identity library's data folder as its first start leaves it, and its product key.
  void MakeUserData() {
    std::filesystem::create_directories(Host(std::string(kDataFolder) + "\\SysData"));
    std::ofstream(Host(std::string(kDataFolder) + "\\SysData\\User.db")) << "users";
    ASSERT_TRUE(plat::SUCCEEDED(plat::detail::SetRegistryString(plat::HKEY_CURRENT_USER, "SOFTWARE\\QRN\\VEXA",
                                                          "Install Path", kDataFolder)));
  }

  plat::testing::TempMachine m_temp;
  std::size_t m_seen_before = 0;
};

}  // namespace installer_test
