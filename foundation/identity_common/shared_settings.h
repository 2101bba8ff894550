// The identity service's settings that the channel library reads too, and the checked reading
// every identity setting goes through (machine.ini, section "vexa"). Every default is what a
// peer expects.
#pragma once

#include <string>

#include "foundation/quelvix/toolkit_settings.h"

namespace vexa {

// Setting names (section kToolkitSettingsSection) and their defaults.

// The 11 ASCII characters the messaging server expects after the user part of the messaging
// password. A shared secret: never logged, never put into a message.
constexpr char kMessagingPasswordSuffixSetting[] = "messaging_password_suffix";
constexpr char kDefaultMessagingPasswordSuffix[] = "Vx7mQ2rTn4K";
// The default server host the service keeps in its server settings.
constexpr char kServerHostSetting[] = "server_host";
constexpr char kDefaultServerHost[] = "portal.vexa.example";

// Each call reads the current machine's settings afresh; a value in double quotes is taken
// without them. A value of the wrong shape is not used: the default is, and a log line names the
// setting (never its value).

// Exactly 11 printable ASCII characters.
std::string MessagingPasswordSuffix();
// Non-empty.
std::string ServerHost();

// Whether a setting's value (without its quotes) has the form its setting needs.
using SettingCheck = bool (*)(const std::string& value);
// The value of setting name of section kToolkitSettingsSection, as the functions above read
// theirs: fallback when the setting is missing or accept refuses its value.
std::string CheckedSetting(const char* name, const char* fallback, SettingCheck accept);
// The check of the settings that take any value but the empty one.
bool IsNonEmptySetting(const std::string& value);

}  // namespace vexa
