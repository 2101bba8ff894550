// The Registry contract, run over both implementations (memory and files) the way one test body
// runs across configurations, so the two cannot drift apart.
#include "platform/registry/registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/registry/registry_api.h"
#include "platform/testing/temp_machine.h"

namespace plat {
namespace {

enum class Kind { Memory, Files };

class RegistryContractTest : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    m_fs = NewHostFileSystem();
    m_folder = testing::MakeTempFolder("vexa-registry-");
  }
  void TearDown() override { testing::RemoveTree(m_folder); }

  std::unique_ptr<Registry> Make(bool user_is_admin) {
    return GetParam() == Kind::Memory ? NewMemoryRegistry(user_is_admin)
                                      : NewMachineRegistry(*m_fs, m_folder, user_is_admin);
  }

  std::vector<std::string> Subkeys(Registry& registry, RegistryHive hive, const std::string& path) {
    std::vector<std::string> names;
    for (std::size_t i = 0;; ++i) {
      auto name = registry.EnumSubkey(hive, path, i);
      if (!name.ok()) {
        EXPECT_EQ(name.status().code(), kErrorNoMoreItems) << name.status().ToString();
        return names;
      }
      names.push_back(*name);
    }
  }

  std::vector<std::string> ValueNames(Registry& registry, RegistryHive hive,
                                      const std::string& path) {
    std::vector<std::string> names;
    for (std::size_t i = 0;; ++i) {
      auto value = registry.EnumValue(hive, path, i);
      if (!value.ok()) {
        EXPECT_EQ(value.status().code(), kErrorNoMoreItems) << value.status().ToString();
        return names;
      }
      names.push_back(value->name);
    }
  }

  std::unique_ptr<FileSystem> m_fs;
  std::string m_folder;
};

constexpr RegistryHive kUser = RegistryHive::CurrentUser;
constexpr RegistryHive kMachine = RegistryHive::LocalMachine;

TEST_P(RegistryContractTest, NamesMatchWithoutCaseAndKeepTheirSpelling) {
  auto registry = Make(true);
  auto created = registry->CreateKey(kUser, "SOFTWARE\\QRN\\VEXA");
  ASSERT_TRUE(created.ok()) << created.status().ToString();
  EXPECT_EQ(*created, KeyDisposition::Created);
  auto again = registry->CreateKey(kUser, "software\\qrn\\vexa");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, KeyDisposition::OpenedExisting);
  EXPECT_EQ(Subkeys(*registry, kUser, "Software\\qrn"), std::vector<std::string>{"VEXA"});

  ASSERT_TRUE(registry->SetValue(kUser, "SOFTWARE\\QRN\\VEXA", "Install Path", REG_SZ, "a").ok());
  ASSERT_TRUE(registry->SetValue(kUser, "software\\QRN\\vexa", "INSTALL PATH", REG_SZ, "b").ok());
  auto value = registry->GetValue(kUser, "SOFTWARE\\QRN\\VEXA", "install path");
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(value->name, "Install Path");
  EXPECT_EQ(value->data, "b");
  EXPECT_EQ(ValueNames(*registry, kUser, "SOFTWARE\\QRN\\VEXA"),
            std::vector<std::string>{"Install Path"});

  // Two-byte characters whose trail bytes are "Z" and "z" are different names, and a trail byte
  // 0x5C is not a separator.
  ASSERT_TRUE(registry->CreateKey(kUser, "K\\\x81\x5A").ok());
  ASSERT_TRUE(registry->CreateKey(kUser, "K\\\x81\x7A").ok());
  ASSERT_TRUE(registry->CreateKey(kUser, "K\\\x81\x5C").ok());
  EXPECT_EQ(Subkeys(*registry, kUser, "k"),
            (std::vector<std::string>{"\x81\x5A", "\x81\x7A", "\x81\x5C"}));
}

TEST_P(RegistryContractTest, ValuesKeepTheirTypeAndExactBytes) {
  struct Case {
    const char* name;
    DWORD type;
    std::string data;
  } cases[] = {
      {"sz with NUL", REG_SZ, std::string("C:\\VEXA\0", 8)},
      {"sz without NUL", REG_SZ, "C:\\VEXA"},
      {"empty sz", REG_SZ, ""},
      {"expand without NUL", REG_EXPAND_SZ, "%USERPROFILE%\\Mail\\"},
      {"binary with zeros", REG_BINARY, std::string("\0\x01\xFF\0", 4)},
      {"dword", REG_DWORD, std::string("\x2A\0\0\0", 4)},
      {"multi", REG_MULTI_SZ, std::string("a\0b\0\0", 5)},
      {"", REG_SZ, "default value"},
      {"unknown type", 0x12345678, "x"},
  };
  auto registry = Make(true);
  ASSERT_TRUE(registry->CreateKey(kUser, "T").ok());
  for (const Case& c : cases) {
    ASSERT_TRUE(registry->SetValue(kUser, "T", c.name, c.type, c.data).ok()) << c.name;
  }
  for (const Case& c : cases) {
    auto value = registry->GetValue(kUser, "T", c.name);
    ASSERT_TRUE(value.ok()) << c.name;
    EXPECT_EQ(value->type, c.type) << c.name;
    EXPECT_EQ(value->data, c.data) << c.name;
  }
  // A value can change its type.
  ASSERT_TRUE(registry->SetValue(kUser, "T", "dword", REG_SZ, "now text").ok());
  EXPECT_EQ(registry->GetValue(kUser, "T", "dword")->type, REG_SZ);
}

TEST_P(RegistryContractTest, EnumerationFollowsCreationOrder) {
  auto registry = Make(true);
  for (const char* key : {"P\\zeta", "P\\Alpha", "P\\mid"}) {
    ASSERT_TRUE(registry->CreateKey(kUser, key).ok());
  }
  for (const char* name : {"c", "a", "B"}) {
    ASSERT_TRUE(registry->SetValue(kUser, "P", name, REG_SZ, name).ok());
  }
  EXPECT_EQ(Subkeys(*registry, kUser, "P"), (std::vector<std::string>{"zeta", "Alpha", "mid"}));
  EXPECT_EQ(ValueNames(*registry, kUser, "P"), (std::vector<std::string>{"c", "a", "B"}));

  // Replacing keeps the place; deleting and re-creating moves to the end.
  ASSERT_TRUE(registry->SetValue(kUser, "P", "C", REG_BINARY, "new").ok());
  ASSERT_TRUE(registry->DeleteValue(kUser, "P", "A").ok());
  ASSERT_TRUE(registry->SetValue(kUser, "P", "a", REG_SZ, "again").ok());
  EXPECT_EQ(ValueNames(*registry, kUser, "P"), (std::vector<std::string>{"c", "B", "a"}));
  ASSERT_TRUE(registry->DeleteKey(kUser, "P\\ZETA").ok());
  ASSERT_TRUE(registry->CreateKey(kUser, "P\\Zeta").ok());
  EXPECT_EQ(Subkeys(*registry, kUser, "P"), (std::vector<std::string>{"Alpha", "mid", "Zeta"}));

  auto info = registry->QueryKey(kUser, "P");
  ASSERT_TRUE(info.ok());
  EXPECT_EQ(info->subkey_count, 3u);
  EXPECT_EQ(info->max_subkey_name_bytes, 5u);
  EXPECT_EQ(info->value_count, 3u);
  EXPECT_EQ(info->max_value_name_bytes, 1u);
  EXPECT_EQ(info->max_value_data_bytes, 5u);
}

TEST_P(RegistryContractTest, DeletesKeysAsWindowsNtDoes) {
  auto registry = Make(true);
  ASSERT_TRUE(registry->CreateKey(kUser, "A\\B\\C").ok());
  ASSERT_TRUE(registry->SetValue(kUser, "A\\B\\C", "v", REG_SZ, "x").ok());

  EXPECT_EQ(registry->DeleteKey(kUser, "A").code(), kErrorAccessDenied);  // has subkeys
  EXPECT_EQ(registry->DeleteKey(kUser, "A\\B").code(), kErrorAccessDenied);
  EXPECT_EQ(registry->DeleteKey(kUser, "").code(), kErrorAccessDenied);  // the hive's root
  EXPECT_EQ(registry->DeleteKey(kUser, "A\\X").code(), kErrorFileNotFound);
  EXPECT_EQ(registry->DeleteKey(kUser, "X\\Y").code(), kErrorFileNotFound);
  EXPECT_TRUE(registry->QueryKey(kUser, "A\\B\\C").ok());

  // A key with values but no subkeys goes, values and all; then its parent can go.
  EXPECT_TRUE(registry->DeleteKey(kUser, "a\\b\\c").ok());
  EXPECT_EQ(registry->QueryKey(kUser, "A\\B\\C").status().code(), kErrorFileNotFound);
  EXPECT_TRUE(registry->DeleteKey(kUser, "A\\B\\").ok());
  EXPECT_TRUE(registry->DeleteKey(kUser, "A").ok());
}

TEST_P(RegistryContractTest, ReportsMissingKeysValuesAndBadPaths) {
  auto registry = Make(true);
  ASSERT_TRUE(registry->CreateKey(kUser, "K").ok());
  struct Case {
    const char* what;
    Status status;
    WinError code;
  } cases[] = {
      {"value of missing key", registry->GetValue(kUser, "Nope", "v").status(), kErrorFileNotFound},
      {"missing value", registry->GetValue(kUser, "K", "v").status(), kErrorFileNotFound},
      {"set in missing key", registry->SetValue(kUser, "Nope", "v", REG_SZ, ""), kErrorFileNotFound},
      {"delete missing value", registry->DeleteValue(kUser, "K", "v"), kErrorFileNotFound},
      {"value past the end", registry->EnumValue(kUser, "K", 0).status(), kErrorNoMoreItems},
      {"key past the end", registry->EnumSubkey(kUser, "K", 0).status(), kErrorNoMoreItems},
      {"leading separator", registry->CreateKey(kUser, "\\K").status(), kErrorBadPathname},
      {"empty name", registry->CreateKey(kUser, "K\\\\L").status(), kErrorBadPathname},
      {"name of 256 bytes", registry->CreateKey(kUser, "K\\" + std::string(256, 'n')).status(),
       kErrorInvalidParameter},
      {"value name of 16384 bytes",
       registry->SetValue(kUser, "K", std::string(16384, 'v'), REG_SZ, ""), kErrorInvalidParameter},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.status.code(), c.code) << c.what << ": " << c.status.ToString();
  }
  EXPECT_TRUE(registry->CreateKey(kUser, "K\\" + std::string(255, 'n')).ok());
  EXPECT_TRUE(registry->QueryKey(kUser, "K\\").ok());  // a trailing separator is tolerated
  // Nothing above created a key.
  EXPECT_EQ(registry->QueryKey(kUser, "K")->subkey_count, 1u);
}

TEST_P(RegistryContractTest, FreshMachineHasTheStandardKeys) {
  auto registry = Make(false);
  EXPECT_TRUE(registry->QueryKey(kMachine, "SOFTWARE\\Classes").ok());
  EXPECT_TRUE(registry->QueryKey(kUser, "Software").ok());
}

TEST_P(RegistryContractTest, UserWithoutAdministratorRightsCannotChangeLocalMachine) {
  auto registry = Make(false);
  EXPECT_FALSE(registry->CanWrite(kMachine));
  EXPECT_TRUE(registry->CanWrite(kUser));
  EXPECT_EQ(registry->CreateKey(kMachine, "SOFTWARE\\QRN").status().code(), kErrorAccessDenied);
  EXPECT_EQ(registry->SetValue(kMachine, "SOFTWARE\\Classes", "v", REG_SZ, "x").code(),
            kErrorAccessDenied);
  EXPECT_EQ(registry->DeleteValue(kMachine, "SOFTWARE\\Classes", "v").code(), kErrorAccessDenied);
  EXPECT_EQ(registry->DeleteKey(kMachine, "SOFTWARE\\Classes").code(), kErrorAccessDenied);
  // An existing key is found all the same, and reading is allowed.
  auto existing = registry->CreateKey(kMachine, "software\\classes");
  ASSERT_TRUE(existing.ok()) << existing.status().ToString();
  EXPECT_EQ(*existing, KeyDisposition::OpenedExisting);
  EXPECT_TRUE(registry->QueryKey(kMachine, "SOFTWARE\\Classes").ok());
  EXPECT_EQ(Subkeys(*registry, kMachine, "SOFTWARE"), std::vector<std::string>{"Classes"});
  // The user's own hive is writable.
  EXPECT_TRUE(registry->CreateKey(kUser, "Software\\QRN\\VEXA").ok());
  EXPECT_TRUE(registry->SetValue(kUser, "Software\\QRN\\VEXA", "v", REG_SZ, "x").ok());
}

INSTANTIATE_TEST_SUITE_P(BothImplementations, RegistryContractTest,
                         ::testing::Values(Kind::Memory, Kind::Files),
                         [](const ::testing::TestParamInfo<Kind>& param_info) {
                           return param_info.param == Kind::Memory ? std::string("Memory")
                                                             : std::string("Files");
                         });

}  // namespace
}  // namespace plat
