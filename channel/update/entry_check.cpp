#include "channel/update/entry_check.h"

#include <optional>
#include <vector>

#include "channel/update/version_compare.h"
#include "platform/base/win_error.h"
#include "platform/text/gbk.h"

namespace vexaclient {
namespace {

bool IsLoadedOrRun(const CUpdateItem& item) {
  const std::string name = plat::GbkAsciiLower(item.name);
  for (const char* ending : {".exe", ".ocx", ".dll"}) {
    const std::string tail(ending);
    if (name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0) {
      return true;
    }
  }
  return item.IsRegistered();
}

std::string Dotted(const std::vector<unsigned long>& numbers) {
  std::string text;
  for (unsigned long number : numbers) {
    text += (text.empty() ? "" : ".") + std::to_string(number);
  }
  return text;
}

plat::Status Refuse(const std::string& staged_path, const std::string& why) {
  return plat::Status::Error(plat::kErrorInvalidData, staged_path + " " + why);
}

}  // namespace

plat::Status CheckAgainstEntry(const CUpdateItem& item, const std::string& staged_path,
                               const std::string& installed_path) {
  const std::optional<std::string> own_name = ReadVersionString(staged_path, "OriginalFilename");
  const std::optional<std::string> own_version = ReadInstalledVersion(staged_path);
  if (!own_name && !own_version) {
    return IsLoadedOrRun(item)
               ? Refuse(staged_path, "carries no version record naming its file and version")
               : plat::Status::Ok();
  }
  if (!own_name) {
    return Refuse(staged_path, "names no file in its version record, where its entry names " +
                                   item.name);
  }
  if (!plat::GbkEqualsNoCase(*own_name, item.name)) {
    return Refuse(staged_path, "is " + *own_name + ", not the " + item.name + " its entry names");
  }
  const auto numbers = own_version ? ParseVersion(*own_version) : std::nullopt;
  const auto wanted = ParseVersion(item.version);
  if (!numbers || !wanted || CompareVersions(*numbers, *wanted) != 0) {
    return Refuse(staged_path, "is version " + (numbers ? Dotted(*numbers) : "(none)") +
                                   ", not the " + item.version + " its entry names");
  }
  const std::optional<std::string> installed = ReadInstalledVersion(installed_path);
  const auto installed_numbers = installed ? ParseVersion(*installed) : std::nullopt;
  if (installed_numbers && CompareVersions(*numbers, *installed_numbers) <= 0) {
    return Refuse(staged_path, "is version " + Dotted(*numbers) + ", not newer than the installed " +
                                   Dotted(*installed_numbers));
  }
  return plat::Status::Ok();
}

}  // namespace vexaclient
