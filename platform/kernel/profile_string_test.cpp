#include "platform/kernel/profile_string.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/win_error.h"
#include "platform/kernel/last_error.h"
#include "platform/testing/temp_machine.h"

namespace plat {
namespace {

constexpr char kFile[] = "C:\\WINDOWS\\wininit.ini";

TEST(ProfileStringTest, KeysAreReplacedOrAddedToTheirSection) {
  struct Case {
    const char* name;
    const char* before;  // nullptr: no file
    const char* section;
    const char* key;
    const char* after;
  };
  const Case cases[] = {
      {"no file", nullptr, "rename", "C:\\a.dll", "[rename]\r\nC:\\a.dll=v\r\n"},
      {"other section only", "[boot]\r\nx=1\r\n", "rename", "k", "[boot]\r\nx=1\r\n[rename]\r\nk=v\r\n"},
      {"added after the section's last line, before the next section",
       "[Rename]\nk1=a\n\n[boot]\nx=1\n", "rename", "k2",
       "[Rename]\r\nk1=a\r\nk2=v\r\n\r\n[boot]\r\nx=1\r\n"},
      {"replaced, key and section in another case", "[RENAME]\r\n K =old\r\nz=2\r\n", "rename", "k",
       "[RENAME]\r\nk=v\r\nz=2\r\n"},
      {"the same key in another section is left", "[boot]\r\nk=1\r\n[rename]\r\n", "rename", "k",
       "[boot]\r\nk=1\r\n[rename]\r\nk=v\r\n"},
      {"lines before any section are kept", "; note\r\n", "rename", "k", "; note\r\n[rename]\r\nk=v\r\n"},
  };
  for (const Case& c : cases) {
    testing::TempMachine temp;
    ScopedMachine scope(temp.machine());
    auto host = temp.machine().ResolvePath(kFile);
    ASSERT_TRUE(host.ok());
    if (c.before != nullptr) {
      ASSERT_TRUE(WriteFileAtomically(temp.machine().fs(), *host, c.before, std::strlen(c.before)).ok());
    }
    EXPECT_TRUE(WritePrivateProfileStringA(c.section, c.key, "v", kFile)) << c.name;
    auto text = ReadWholeFile(temp.machine().fs(), *host);
    ASSERT_TRUE(text.ok()) << c.name;
    EXPECT_EQ(*text, c.after) << c.name;
  }
}

TEST(ProfileStringTest, MissingArgumentsAndUnusablePathsFail) {
  testing::TempMachine temp;
  ScopedMachine scope(temp.machine());
  EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "k", "v", kFile));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(kErrorInvalidParameter));
  EXPECT_FALSE(WritePrivateProfileStringA("s", "", "v", kFile));
  EXPECT_FALSE(WritePrivateProfileStringA("s", "k", nullptr, kFile));
  EXPECT_FALSE(WritePrivateProfileStringA("s", "k", "v", "C:\\no such folder\\x.ini"));
  EXPECT_NE(GetLastError(), 0u);
}

}  // namespace
}  // namespace plat
