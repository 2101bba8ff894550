#include "foundation/quelvix/toolkit_settings.h"

#include "foundation/quelvix/cipher_object.h"
#include "foundation/write_log.h"
#include "platform/machine/machine.h"
#include "platform/text/gbk.h"

namespace vexa {
namespace {

std::string Unquoted(const std::string& value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

std::string Setting(const char* name, const std::string& fallback) {
  const plat::MachineSettings& settings = plat::CurrentMachine().settings();
  if (!settings.Has(kToolkitSettingsSection, name)) {
    return fallback;
  }
  return Unquoted(settings.Get(kToolkitSettingsSection, name, fallback));
}

std::string NonEmptySetting(const char* name, const std::string& fallback) {
  std::string value = Setting(name, fallback);
  return value.empty() ? fallback : value;
}

}  // namespace

std::string KeyProtectionLabel() {
  return NonEmptySetting(kKeyProtectionLabelSetting, kDefaultKeyProtectionLabel);
}

std::string MemoryProtectionLabel() {
  return NonEmptySetting(kMemoryProtectionLabelSetting, kDefaultMemoryProtectionLabel);
}

std::string CipherIv() {
  const std::string fallback(kCipherDefaultIv, kCipherIvBytes);
  std::string value = Setting(kCipherIvSetting, fallback);
  if (value.size() != kCipherIvBytes) {
    WriteLog(std::string("[Quelvix] setting vexa.") + kCipherIvSetting +
             " is not 8 bytes long; the default IV is used");
    return fallback;
  }
  return value;
}

std::string TrustAnchorFile() { return plat::Utf8ToGbk(Setting(kTrustAnchorFileSetting, "")); }

}  // namespace vexa
