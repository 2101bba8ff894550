/*
 * Narrows a parsed manifest to the entries that still need fetching, and reads an entry's flag and
 * size texts. Analyse makes two passes over m_items. The first, in manifest order, refuses with a
 * log line any entry with a bad name, a bad version, a package that would unpack over itself, or a
 * name already accepted. The second walks the survivors backwards and drops each one whose file in
 * the system directory is already current. Installed versions come from ReadInstalledVersion and
 * are compared number by number through ParseVersion and CompareVersions.
 */
#include "channel/update/update_list.h"

#include <charconv>
#include <cmath>

#include "channel/update/update_log.h"
#include "channel/update/version_compare.h"
#include "platform/machine/machine.h"
#include "platform/machine/plain_file_name.h"
#include "platform/text/gbk.h"

namespace vexaclient {
namespace {

// Only lower-case endings match, so an existing "Lower.DLL" is treated as not runnable and dropped
// without a version check; a name under three characters never matches.
bool EndsWithRunnable(const std::string& name) {
  if (name.size() < 3) {
    return false;
  }
  const std::string tail = name.substr(name.size() - 3);
  return tail == "exe" || tail == "ocx" || tail == "dll";
}

// Only a regular file counts as existing; a folder of that name, or a path that cannot be mapped
// to the host, reads as absent, so the entry is kept.
bool FileExists(const std::string& windows_path) {
  plat::Machine& machine = plat::CurrentMachine();
  auto host = machine.ResolvePath(windows_path);
  if (!host.ok()) {
    return false;
  }
  auto info = machine.fs().Stat(*host);
  return info.ok() && info->kind == plat::EntryKind::File;
}

}  // namespace

bool CUpdateItem::IsZipped() const { return plat::GbkAsciiLower(zip_flag) == "y"; }

bool CUpdateItem::IsRegistered() const { return reg_flag == "y" || reg_flag == "Y"; }

double CUpdateItem::SizeKilobytes() const {
  double value = 0;
  const char* end = size.data() + size.size();
  // The fixed format ignores the locale and accepts no exponent; text left after the number, such
  // as "300KB", leaves stop short of end and yields 0, while "300" yields 300.
  auto [stop, error] = std::from_chars(size.data(), end, value, std::chars_format::fixed);
  if (error != std::errc() || stop != end || !std::isfinite(value) || value < 0) {
    return 0;
  }
  return value;
}

std::string CUpdateItem::DownloadName() const {
  if (!IsZipped()) {
    return name;
  }
  // For example, "Pack.dll" becomes "Pack.zip" and "Readme" becomes "Readme.zip".
  const std::size_t dot = plat::GbkFindLast(name, '.');
  return (dot == std::string::npos ? name : name.substr(0, dot)) + ".zip";
}

void CUpdateList::Analyse(const std::string& system_directory) {
  // Refusals first, in manifest order, so that the first of two entries for one file is kept.
  std::vector<CUpdateItem> accepted;
  for (const CUpdateItem& item : m_items) {
    std::string refusal;
    if (!plat::IsPlainFileName(item.name)) {
      refusal = "is not a plain file name";
    } else if (!ParseVersion(item.version)) {
      refusal = "has the version \"" + item.version + "\", which is not numbers joined by dots";
    } else if (item.IsZipped() && plat::GbkEqualsNoCase(item.DownloadName(), item.name)) {
      refusal = "would be unpacked over its own package";
    } else {
      // Names are compared without letter case, so "d.DLL" after "D.dll" is refused.
      for (const CUpdateItem& earlier : accepted) {
        if (plat::GbkEqualsNoCase(earlier.name, item.name)) {
          refusal = "is listed twice";
        }
      }
    }
    if (!refusal.empty()) {
      WriteLog("update entry \"" + item.name + "\" " + refusal + "; it is ignored");
      continue;
    }
    accepted.push_back(item);
  }
  m_items.clear();
  // Walking backwards and inserting at the front keeps manifest order: with A, B, C accepted and B
  // dropped, C is inserted first, then A, giving A, C.
  for (auto it = accepted.rbegin(); it != accepted.rend(); ++it) {
    const std::string target = system_directory + "\\" + it->name;
    bool keep = true;
    if (FileExists(target)) {
      if (!EndsWithRunnable(it->name)) {
        keep = false;
      } else {
        // No readable version, or one that does not parse, leaves installed_numbers empty and keep
        // false. The entry's own version always parses here, because the first pass refused every
        // other version.
        const std::optional<std::string> installed = ReadInstalledVersion(target);
        const auto installed_numbers = installed ? ParseVersion(*installed) : std::nullopt;
        // A file without a readable version counts as up to date, as the 9.9.9.9 fallback
        // always made it; it is never fetched again on every run.
        keep = installed_numbers && CompareVersions(*installed_numbers, *ParseVersion(it->version)) < 0;
      }
    }
    if (keep) {
      m_items.insert(m_items.begin(), *it);
    }
  }
}

}  // namespace vexaclient
