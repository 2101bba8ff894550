// Reading the shared identity settings from machine.ini, each checked for its form.
#include "foundation/identity_common/shared_settings.h"

#include <algorithm>

#include "foundation/write_log.h"
#include "platform/machine/machine.h"

namespace vexa {
namespace {

bool IsPrintableAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

}  // namespace

std::string CheckedSetting(const char* name, const char* fallback, SettingCheck accept) {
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

bool IsNonEmptySetting(const std::string& value) { return !value.empty(); }

std::string MessagingPasswordSuffix() {
  return CheckedSetting(kMessagingPasswordSuffixSetting, kDefaultMessagingPasswordSuffix,
                        [](const std::string& v) { return v.size() == 11 && IsPrintableAscii(v); });
}

std::string ServerHost() {
  return CheckedSetting(kServerHostSetting, kDefaultServerHost, IsNonEmptySetting);
}

}  // namespace vexa
