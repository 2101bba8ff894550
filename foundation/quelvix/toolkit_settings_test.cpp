// The toolkit's settings: the defaults are exactly the values stored keys were made with, and a
// machine's own values (quoted, empty, of the wrong length) read as documented.
#include "foundation/quelvix/toolkit_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/temp_machine.h"

namespace vexa {
namespace {

using plat::testing::TempMachine;

TEST(ToolkitSettingsTest, DefaultsAreTheStoredFormatsValues) {
  TempMachine temp;
  EXPECT_EQ("map calibrated thread", KeyProtectionLabel());
  EXPECT_EQ("garden overturned clover", MemoryProtectionLabel());
  EXPECT_EQ(std::string("vokemra ", 8), CipherIv());
  EXPECT_EQ("", TrustAnchorFile());
}

struct SettingCase {
  const char* ini_line;  // under [vexa]
  std::string (*read)();
  std::string expected;
};

class ToolkitSettingValueTest : public ::testing::TestWithParam<SettingCase> {};

TEST_P(ToolkitSettingValueTest, ReadsTheMachinesValue) {
  TempMachine temp({}, std::string("[vexa]\n") + GetParam().ini_line + "\n");
  EXPECT_EQ(GetParam().expected, GetParam().read()) << GetParam().ini_line;
}

INSTANTIATE_TEST_SUITE_P(
    Values, ToolkitSettingValueTest,
    ::testing::Values(
        SettingCase{"key_protection_label=other words", &KeyProtectionLabel, "other words"},
        SettingCase{"key_protection_label=", &KeyProtectionLabel, "map calibrated thread"},
        SettingCase{"KEY_PROTECTION_LABEL=\"  spaced  \"", &KeyProtectionLabel, "  spaced  "},
        SettingCase{"memory_protection_label=in memory", &MemoryProtectionLabel, "in memory"},
        SettingCase{"memory_protection_label=\"\"", &MemoryProtectionLabel,
                    "garden overturned clover"},
        SettingCase{"cipher_iv=\"abcdefg \"", &CipherIv, "abcdefg "},
        SettingCase{"cipher_iv=abcdefg ", &CipherIv, "vokemra "},  // trimmed to 7 bytes
        SettingCase{"cipher_iv=123456789", &CipherIv, "vokemra "},
        SettingCase{"pse_trust_anchor=C:\\anchors\\root.der", &TrustAnchorFile,
                    "C:\\anchors\\root.der"},
        // machine.ini is UTF-8; the path comes back as the GBK the components use.
        SettingCase{u8"pse_trust_anchor=C:\\证书\\根.pem", &TrustAnchorFile, "C:\\证书\\根.pem"}));

}  // namespace
}  // namespace vexa
