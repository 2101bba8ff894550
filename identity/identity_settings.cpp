// Reading the identity service's settings from machine.ini, each checked for its form.
#include "identity/identity_settings.h"

#include <algorithm>

#include "foundation/write_log.h"
#include "platform/machine/machine.h"
#include "platform/text/gbk.h"

namespace vexa {
namespace {

bool IsDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsPrintableAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// The setting's value, without surrounding double quotes; fallback when it is missing, or
// when accept refuses it (with a log line that names the setting, never its value).
template <typename Accept>
std::string Setting(const char* name, const char* fallback, Accept accept) {
  const plat::MachineSettings& settings = plat::CurrentMachine().settings();
  if (!settings.Has(kToolkitSettingsSection, name)) {
    return fallback;
  }
  std::string value = settings.Get(kToolkitSettingsSection, name, fallback);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  if (!accept(value)) {
    WriteLog(std::string("[Identity] setting ") + kToolkitSettingsSection + "." + name +
             " has the wrong form; the default is used");
    return fallback;
  }
  return value;
}

bool NonEmpty(const std::string& value) { return !value.empty(); }

}  // namespace

std::string GlobalKeySuffix() {
  return Setting(kGlobalKeySuffixSetting, kDefaultGlobalKeySuffix,
                 [](const std::string& v) { return v.size() == 11 && IsDigits(v); });
}

std::string StoreConstant() {
  return Setting(kStoreConstantSetting, kDefaultStoreConstant, IsDigits);
}

std::string UserKeyLabel() { return Setting(kUserKeyLabelSetting, kDefaultUserKeyLabel, NonEmpty); }

std::string MessagingPasswordSuffix() {
  return Setting(kMessagingPasswordSuffixSetting, kDefaultMessagingPasswordSuffix,
                 [](const std::string& v) { return v.size() == 11 && IsPrintableAscii(v); });
}

std::string ServerHost() { return Setting(kServerHostSetting, kDefaultServerHost, NonEmpty); }

std::string VerifyTrustAnchorFile() {
  return plat::Utf8ToGbk(
      Setting(kVerifyTrustAnchorsSetting, "", [](const std::string&) { return true; }));
}

}  // namespace vexa
