// One body run over the Windows versions a machine can report: the version name, the registry
// root it selects, its default install path and which root's registered path it reads.
#include "foundation/os_name.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/install_path.h"
#include "platform/registry/registry_api.h"
#include "platform/testing/temp_machine.h"

namespace vexa {
namespace {

enum class Scope { Machine, User, None };

struct VersionCase {
  const char* label;
  const char* windows;  // the [windows] section of machine.ini
  const char* name;
  Scope scope;
};

const VersionCase kVersions[] = {
    {"Win32s", "platform=win32s\nmajor=3\nminor=10\n", "Win32s", Scope::Machine},
    {"Windows95", "platform=9x\nmajor=4\nminor=0\n", "Windows 95", Scope::Machine},
    {"Windows98", "platform=9x\nmajor=4\nminor=10\n", "Windows 98", Scope::Machine},
    {"WindowsMe", "platform=9x\nmajor=4\nminor=90\n", "Windows Me", Scope::Machine},
    {"NineXOtherMinor", "platform=9x\nmajor=4\nminor=3\n", "Unknown", Scope::None},
    {"NineXMajor5", "platform=9x\nmajor=5\nminor=0\n", "Unknown", Scope::None},
    {"NT351", "platform=NT\nmajor=3\nminor=51\n", "Windows NT", Scope::Machine},
    {"NT4", "platform=NT\nmajor=4\nminor=0\n", "Windows NT", Scope::Machine},
    {"Windows2000", "platform=NT\nmajor=5\nminor=0\n", "Windows 2000", Scope::User},
    {"WindowsXP", "platform=NT\nmajor=5\nminor=1\n", "Windows XP", Scope::User},
    {"Server2003", "platform=NT\nmajor=5\nminor=2\n", "Windows XP OVER", Scope::User},
    {"Vista", "platform=NT\nmajor=6\nminor=0\n", "Windows XP OVER", Scope::User},
    {"Windows10", "platform=NT\nmajor=10\nminor=0\n", "Windows XP OVER", Scope::User},
    {"VersionCallFails", "platform=NT\nmajor=5\nminor=1\navailable=no\n", "Unknown", Scope::None},
};

class OsNameTest : public ::testing::TestWithParam<VersionCase> {};

void SetInstallPath(plat::HKEY root, const char* path) {
  plat::HKEY key = nullptr;
  ASSERT_EQ(plat::RegCreateKeyExA(root, "SOFTWARE\\QRN\\VEXA", 0, nullptr, 0, plat::KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
            plat::ERROR_SUCCESS);
  ASSERT_EQ(plat::RegSetValueExA(key, "Install Path", 0, plat::REG_SZ,
                                 reinterpret_cast<const plat::BYTE*>(path),
                                 static_cast<plat::DWORD>(std::string(path).size() + 1)),
            plat::ERROR_SUCCESS);
  plat::RegCloseKey(key);
}

TEST_P(OsNameTest, NameRootAndInstallPathFollowTheVersion) {
  const VersionCase& c = GetParam();
  plat::testing::TempMachine temp({}, std::string("[windows]\n") + c.windows);
  std::string name = GetOSName();
  EXPECT_EQ(name, c.name);
  EXPECT_EQ(GetDataRootKey(name), c.scope == Scope::Machine ? plat::HKEY_LOCAL_MACHINE
                                                            : plat::HKEY_CURRENT_USER);

  const char* expected_default = c.scope == Scope::Machine ? "C:\\Program Files\\QRN\\VEXA"
                                 : c.scope == Scope::User
                                     ? "C:\\Documents and Settings\\vexa\\QRN\\VEXA"
                                     : "";
  EXPECT_EQ(GetInstallPath(name, "INSTALL", true), expected_default);

  // Nothing registered yet: no path, whatever the version.
  EXPECT_EQ(GetInstallPath(name, "INSTALL", false), "");
  SetInstallPath(plat::HKEY_LOCAL_MACHINE, "D:\\machine");
  SetInstallPath(plat::HKEY_CURRENT_USER, "D:\\user");
  const char* expected_registered = c.scope == Scope::Machine ? "D:\\machine"
                                    : c.scope == Scope::User  ? "D:\\user"
                                                              : "";
  EXPECT_EQ(GetInstallPath(name, "INSTALL", false), expected_registered);
}

INSTANTIATE_TEST_SUITE_P(Versions, OsNameTest, ::testing::ValuesIn(kVersions),
                         [](const ::testing::TestParamInfo<VersionCase>& param_info) {
                           return std::string(param_info.param.label);
                         });

TEST(OsNameTest, EveryOtherTextSelectsTheUserRoot) {
  plat::testing::TempMachine temp;
  for (const char* text : {"", "Unknown", "windows nt", "Windows NT ", "Windows Vista"}) {
    EXPECT_EQ(GetDataRootKey(text), plat::HKEY_CURRENT_USER) << "\"" << text << "\"";
    EXPECT_EQ(GetInstallPath(text, "INSTALL", true), "") << "\"" << text << "\"";
  }
}

}  // namespace
}  // namespace vexa
