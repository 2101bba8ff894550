// Reading the identity service's settings from machine.ini, each checked for its form.
#include "identity/core/identity_settings.h"

#include <algorithm>

#include "platform/text/gbk.h"

namespace vexa {
namespace {

// True only for a non-empty run of ASCII '0' to '9'. An empty string fails, so an empty setting
// never passes as digits.
bool IsDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// A configured value that is not exactly 11 ASCII digits, such as "0123456789a", fails the check,
// and the default is returned instead.
std::string GlobalKeySuffix() {
  return CheckedSetting(kGlobalKeySuffixSetting, kDefaultGlobalKeySuffix,
                        [](const std::string& v) { return v.size() == 11 && IsDigits(v); });
}

std::string StoreConstant() {
  return CheckedSetting(kStoreConstantSetting, kDefaultStoreConstant, IsDigits);
}

std::string UserKeyLabel() {
  return CheckedSetting(kUserKeyLabelSetting, kDefaultUserKeyLabel, IsNonEmptySetting);
}

// The check accepts any value. Whatever is read is converted from UTF-8 to GBK before it is
// returned.
std::string VerifyTrustAnchorFile() {
  return plat::Utf8ToGbk(
      CheckedSetting(kVerifyTrustAnchorsSetting, "", [](const std::string&) { return true; }));
}

}  // namespace vexa
