// Tests of the identity settings and the toolkit settings they go with: defaults, accepted values
// and values of the wrong form (default used, setting named in the log, value never).
#include "identity/core/identity_settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/quelvix/toolkit_settings.h"
#include "platform/machine/file_system.h"
#include "platform/testing/temp_machine.h"

namespace vexa {
namespace {

using plat::testing::TempMachine;

struct SettingCase {
  const char* key;
  std::function<std::string()> read;
  std::string fallback;  // the default every stored file relies on
  std::string good;      // a value of the right form (as written in machine.ini)
  std::string good_read;
  std::string bad;       // a value of the wrong form; "" when every non-empty value is taken
};

TEST(IdentitySettingsTest, DefaultsAreTheStoredFormatsAndBadValuesAreNotUsed) {
  const SettingCase cases[] = {
      {"global_key_suffix", GlobalKeySuffix, kDefaultGlobalKeySuffix, "01234567890",
       "01234567890", "0123456789a"},
      {"store_constant", StoreConstant, "27318826", "\"12345\"", "12345", "1234x"},
      {"user_key_label", UserKeyLabel, "bowl hat", "\" other label \"", " other label ", ""},
      {"messaging_password_suffix", MessagingPasswordSuffix, kDefaultMessagingPasswordSuffix,
       "\"ab cd-ef!gh\"", "ab cd-ef!gh", "short"},
      {"server_host", ServerHost, kDefaultServerHost, "oa.example", "oa.example", ""},
      // The toolkit's two labels and IV, which the identity service uses with these.
      {"key_protection_label", KeyProtectionLabel, "map calibrated thread", "k", "k", ""},
      {"memory_protection_label", MemoryProtectionLabel, "garden overturned clover", "m", "m", ""},
      {"cipher_iv", CipherIv, "vokemra ", "\"12345678\"", "12345678", "1234567"},
  };
  for (const SettingCase& c : cases) {
    SCOPED_TRACE(c.key);
    {
      TempMachine temp;
      EXPECT_EQ(c.read(), c.fallback);
    }
    {
      TempMachine temp({}, std::string("[vexa]\n") + c.key + "=" + c.good + "\n");
      EXPECT_EQ(c.read(), c.good_read);
    }
    if (!c.bad.empty()) {
      TempMachine temp({}, std::string("[vexa]\n") + c.key + "=" + c.bad + "\n");
      EXPECT_EQ(c.read(), c.fallback);
      auto log = plat::ReadWholeFile(temp.machine().fs(),
                                     temp.Host("C:\\WINDOWS\\system32\\VEXALog.txt"));
      ASSERT_TRUE(log.ok());
      EXPECT_NE(log->find(c.key), std::string::npos) << "the log names the setting";
      EXPECT_EQ(log->find(c.bad), std::string::npos) << "but never its value";
    }
  }
}

}  // namespace
}  // namespace vexa
