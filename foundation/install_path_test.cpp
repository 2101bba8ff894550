// Reading the registered install path, creating the data folder tree and deleting user data, on a
// temporary machine.
#include "foundation/install_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/registry/registry_api.h"
#include "platform/testing/temp_machine.h"

namespace vexa {
namespace {

using plat::testing::TempMachine;

void SetValue(const char* name, plat::DWORD type, const std::string& data) {
  plat::HKEY key = nullptr;
  ASSERT_EQ(plat::RegCreateKeyExA(plat::HKEY_CURRENT_USER, "SOFTWARE\\QRN\\VEXA", 0, nullptr, 0,
                                  plat::KEY_ALL_ACCESS, nullptr, &key, nullptr),
            plat::ERROR_SUCCESS);
  ASSERT_EQ(plat::RegSetValueExA(key, name, 0, type,
                                 reinterpret_cast<const plat::BYTE*>(data.data()),
                                 static_cast<plat::DWORD>(data.size())),
            plat::ERROR_SUCCESS);
  plat::RegCloseKey(key);
}

bool AllZero(const char* buffer) {
  return std::all_of(buffer, buffer + kInstallPathBufferBytes, [](char c) { return c == 0; });
}

TEST(ReadInstallPathTest, KindPicksTheValue) {
  TempMachine temp;
  SetValue("Install Path", plat::REG_SZ, std::string("C:\\install\0", 11));
  SetValue("Security Path", plat::REG_SZ, std::string("C:\\security\0", 12));
  struct Case {
    const char* kind;
    const char* expected;
  } cases[] = {
      {"SECURITY", "C:\\security"},
      {"INSTALL", "C:\\install"},
      {"", "C:\\install"},
      {"security", "C:\\install"},  // the kind is compared exactly
  };
  for (const Case& c : cases) {
    char out[kInstallPathBufferBytes];
    EXPECT_TRUE(ReadInstallPath(out, plat::HKEY_CURRENT_USER, c.kind)) << c.kind;
    EXPECT_STREQ(out, c.expected) << c.kind;
  }
}

TEST(ReadInstallPathTest, NeverGivesAnUnterminatedOrCutPath) {
  struct Case {
    const char* what;
    plat::DWORD type;
    std::string data;
    std::size_t max_chars;
    bool readable;
    std::string text;
  } cases[] = {
      {"sz with NUL", plat::REG_SZ, std::string("C:\\a\0", 5), 255, true, "C:\\a"},
      {"sz without NUL", plat::REG_SZ, "C:\\a", 255, true, "C:\\a"},
      {"binary", plat::REG_BINARY, "C:\\bin", 255, true, "C:\\bin"},
      {"dword", plat::REG_DWORD, std::string("\x43\x3A\0\0", 4), 255, true, "C:"},
      {"255 characters, no NUL", plat::REG_SZ, std::string(255, 'p'), 255, true,
       std::string(255, 'p')},
      {"256 characters, no NUL", plat::REG_SZ, std::string(256, 'p'), 255, false, ""},
      {"300 characters", plat::REG_SZ, std::string(300, 'p') + '\0', 255, false, ""},
      {"127 for a field of 127", plat::REG_SZ, std::string(127, 'p') + '\0', 127, true,
       std::string(127, 'p')},
      {"128 for a field of 127", plat::REG_SZ, std::string(128, 'p') + '\0', 127, false, ""},
      {"max over the buffer", plat::REG_SZ, std::string(256, 'p'), 1000, false, ""},
  };
  for (const Case& c : cases) {
    TempMachine temp;
    SetValue("Install Path", c.type, c.data);
    char out[kInstallPathBufferBytes];
    std::memset(out, 'X', sizeof(out));
    EXPECT_EQ(ReadInstallPath(out, plat::HKEY_CURRENT_USER, "INSTALL", c.max_chars), c.readable)
        << c.what;
    EXPECT_EQ(std::string(out), c.text) << c.what;
    if (!c.readable) {
      EXPECT_TRUE(AllZero(out)) << c.what;
    }
  }
}

TEST(ReadInstallPathTest, MissingKeyOrValueCannotBeRead) {
  TempMachine temp;
  char out[kInstallPathBufferBytes];
  std::memset(out, 'X', sizeof(out));
  EXPECT_FALSE(ReadInstallPath(out, plat::HKEY_CURRENT_USER, "INSTALL"));
  EXPECT_TRUE(AllZero(out));
  SetValue("Global Key", plat::REG_SZ, "x");
  EXPECT_FALSE(ReadInstallPath(out, plat::HKEY_CURRENT_USER, "INSTALL"));
  EXPECT_FALSE(ReadInstallPath(out, plat::HKEY_CURRENT_USER, "SECURITY"));
}

TEST(GetInstallPathTest, PathLongerThanTheServiceFieldIsNoPath) {
  TempMachine temp;
  SetValue("Install Path", plat::REG_SZ, "C:\\" + std::string(125, 'p') + '\0');  // 128
  EXPECT_EQ(GetInstallPath("Windows XP", "INSTALL", false), "");
  EXPECT_EQ(GetInstallPath("Windows XP", "INSTALL", false, 255).size(), 128u);
  // A user name long enough to push the default path past the field gives no default either.
  TempMachine long_user({}, "[user]\nname=" + std::string(100, 'u') + "\n");
  EXPECT_EQ(GetInstallPath("Windows XP", "INSTALL", true), "");
}

class DataFolderTest : public ::testing::Test {
 protected:
  bool IsFolder(const std::string& windows_path) {
    auto info = m_temp.machine().fs().Stat(m_temp.Host(windows_path));
    return info.ok() && info->kind == plat::EntryKind::Folder;
  }
  bool Exists(const std::string& windows_path) {
    return m_temp.machine().fs().Stat(m_temp.Host(windows_path)).ok();
  }
  void MakeFile(const std::string& windows_path, const std::string& text = "data") {
    std::ofstream(m_temp.Host(windows_path), std::ios::binary) << text;
  }
  void MakeFolder(const std::string& windows_path) {
    ASSERT_TRUE(m_temp.machine().fs().CreateFolder(m_temp.Host(windows_path)).ok());
  }

  TempMachine m_temp;
};

TEST_F(DataFolderTest, MakeDirTreeCreatesTheParentThenTheTree) {
  ASSERT_FALSE(Exists("C:\\Program Files\\QRN"));
  EXPECT_EQ(MakeDirTree("C:\\Program Files\\QRN\\VEXA"), 1);
  for (const char* folder : {"C:\\Program Files\\QRN", "C:\\Program Files\\QRN\\VEXA",
                             "C:\\Program Files\\QRN\\VEXA\\SysData",
                             "C:\\Program Files\\QRN\\VEXA\\Log",
                             "C:\\Program Files\\QRN\\VEXA\\Temp"}) {
    EXPECT_TRUE(IsFolder(folder)) << folder;
  }
  EXPECT_EQ(m_temp.Host("C:\\program files\\qrn\\vexa\\sysdata"),
            m_temp.root() + "/drive_c/Program Files/QRN/VEXA/SysData");
  // Everything there already: nothing to do, still 1.
  EXPECT_EQ(MakeDirTree("C:\\PROGRAM FILES\\qrn\\vexa"), 1);
}

TEST_F(DataFolderTest, MakeDirTreeResultsForOtherPaths) {
  MakeFolder("C:\\Documents and Settings\\VEXAuser");
  MakeFolder("C:\\T");
  struct Case {
    const char* path;
    int result;
  } cases[] = {
      // "\VEXA" inside an ancestor's name is no reason to look elsewhere.
      {"C:\\Documents and Settings\\VEXAuser\\QRN\\VEXA", 1},
      {"C:\\VEXA", 1},  // the drive root is left alone
      {"C:\\T\\QRN\\VEXA\\", 1},
      {"C:\\Missing\\Deeper\\VEXA", 0},  // one level per step
      {"", 0},
      {"\\", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeDirTree(c.path), c.result) << c.path;
  }
  EXPECT_TRUE(IsFolder("C:\\Documents and Settings\\VEXAuser\\QRN\\VEXA\\Temp"));
  EXPECT_TRUE(IsFolder("C:\\VEXA\\SysData"));
  EXPECT_TRUE(IsFolder("C:\\T\\QRN\\VEXA\\Log"));
  EXPECT_FALSE(Exists("C:\\Missing"));
}

TEST_F(DataFolderTest, MakeDirTreeGoesOnPastAFailedStep) {
  MakeFolder("C:\\D");
  MakeFolder("C:\\D\\VEXA");
  MakeFile("C:\\D\\VEXA\\Log");  // a file where a folder belongs
  EXPECT_EQ(MakeDirTree("C:\\D\\VEXA"), 0);
  EXPECT_TRUE(IsFolder("C:\\D\\VEXA\\SysData"));
  EXPECT_TRUE(IsFolder("C:\\D\\VEXA\\Temp"));
}

TEST_F(DataFolderTest, MakeUserDataDirTakesOnlyUserNumbers) {
  const std::string install = "C:\\Program Files\\QRN\\VEXA";
  EXPECT_EQ(MakeUserDataDir("000123", install), plat::kFalse);  // no SysData yet
  ASSERT_EQ(MakeDirTree(install), 1);
  EXPECT_EQ(MakeUserDataDir("000123", install), plat::kTrue);
  EXPECT_EQ(MakeUserDataDir("000123", install), plat::kTrue);
  EXPECT_TRUE(IsFolder(install + "\\SysData\\000123"));
  for (const char* bad : {"", "12345", "1234567", "12345a", "..", "..\\..\\", "12\\456",
                          "\xA3\xB1\xA3\xB2\xA3\xB3"}) {
    EXPECT_EQ(MakeUserDataDir(bad, install), plat::kFalse) << bad;
  }
  EXPECT_EQ(MakeUserDataDir("000124", ""), plat::kFalse);
  auto entries = m_temp.machine().fs().ListFolder(m_temp.Host(install + "\\SysData"));
  ASSERT_TRUE(entries.ok());
  EXPECT_EQ(entries->size(), 1u);
}

TEST_F(DataFolderTest, DeletePathRefusesDangerousPaths) {
  MakeFolder("C:\\QRN");
  MakeFolder("C:\\QRN\\VEXA");
  MakeFile("C:\\QRN\\VEXA\\User.db");
  for (const char* path : {"", "QRN\\VEXA", "C:QRN", "C:", "C:\\", "c:/", "Z:\\", "C:\\QRN\\*",
                           "C:\\QRN\\VEX?", "C:\\QRN\\..\\..", "C:\\QRN\\.\\VEXA", "C:\\.",
                           "C:\\...", "\\\\server\\share\\x", "Q:\\x"}) {
    EXPECT_EQ(DeletePath(path), plat::kFalse) << path;
  }
  EXPECT_TRUE(Exists("C:\\QRN\\VEXA\\User.db"));
  EXPECT_TRUE(IsFolder("C:\\WINDOWS\\system32"));
}

TEST_F(DataFolderTest, DeletePathDeletesForGood) {
  MakeFolder("C:\\QRN");
  MakeFolder("C:\\QRN\\VEXA");
  MakeFolder("C:\\QRN\\VEXA\\SysData");
  MakeFolder("C:\\QRN\\VEXA\\SysData\\000123");
  MakeFolder("C:\\QRN\\VEXA\\SysData\\000123\\inner");
  MakeFile("C:\\QRN\\VEXA\\SysData\\000123\\key.dat");
  MakeFile("C:\\QRN\\VEXA\\SysData\\000123\\inner\\more.dat");
  MakeFile("C:\\QRN\\VEXA\\SysData\\User.db");

  EXPECT_EQ(DeletePath("C:\\QRN\\VEXA\\SysData\\User.db"), plat::kTrue);
  EXPECT_FALSE(Exists("C:\\QRN\\VEXA\\SysData\\User.db"));
  EXPECT_EQ(DeletePath("c:\\qrn\\vexa\\sysdata\\000123\\"), plat::kTrue);
  EXPECT_FALSE(Exists("C:\\QRN\\VEXA\\SysData\\000123"));
  EXPECT_TRUE(IsFolder("C:\\QRN\\VEXA\\SysData"));
  EXPECT_EQ(DeletePath("C:\\QRN\\VEXA\\SysData\\000123"), plat::kFalse);  // gone already

  // Nothing went to the machine's recycle bin.
  auto bin = m_temp.machine().fs().ListFolder(m_temp.Host("C:\\RECYCLER"));
  ASSERT_TRUE(bin.ok());
  EXPECT_TRUE(bin->empty());
}

TEST_F(DataFolderTest, DeletePathRemovesLinksWithoutFollowingThem) {
  MakeFolder("C:\\Keep");
  MakeFile("C:\\Keep\\precious.dat");
  MakeFolder("C:\\Victim");
  ASSERT_EQ(::symlink(m_temp.Host("C:\\Keep").c_str(), (m_temp.Host("C:\\Victim") + "/link").c_str()),
            0);
  ASSERT_EQ(::symlink(m_temp.Host("C:\\Keep").c_str(), m_temp.Host("C:\\TopLink").c_str()), 0);

  EXPECT_EQ(DeletePath("C:\\Victim"), plat::kTrue);
  EXPECT_EQ(DeletePath("C:\\TopLink"), plat::kTrue);
  EXPECT_FALSE(Exists("C:\\Victim"));
  EXPECT_TRUE(Exists("C:\\Keep\\precious.dat"));
}

}  // namespace
}  // namespace vexa
