// Versions as the manifest and the version records write them ("1.0.1.3", "1, 0, 1, 3").
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vexaclient {

// The numbers of a version: "," counts as "." and blanks are dropped, as the installed versions
// are written; then one to eight parts of decimal digits (at most nine each) joined by dots.
// nullopt for anything else.
std::optional<std::vector<unsigned long>> ParseVersion(const std::string& text);

// Number by number, a missing part counting as 0: negative when a is older than b, 0 when
// equal, positive when newer.
int CompareVersions(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b);

// The string value name (such as "OriginalFilename") of the file's version record: the first
// non-empty one over its Translation pairs; nullopt when it has no record or no such value.
// windows_path: GBK.
std::optional<std::string> ReadVersionString(const std::string& windows_path, const char* name);

// The file's ProductVersion, as ReadVersionString reads it.
std::optional<std::string> ReadInstalledVersion(const std::string& windows_path);

// As the update check has always answered it: ReadInstalledVersion, or "9.9.9.9" when there is
// none.
std::string GetInstalledVersion(const std::string& windows_path);

}  // namespace vexaclient
