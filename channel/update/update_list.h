// The update list: the entries of the portal's manifest that are newer than the installed files,
// in manifest order, and the flag that says a file could not be replaced before the next reboot.
#pragma once

#include <string>
#include <vector>

namespace vexaclient {

// One manifest entry, eight texts as the manifest gives them, and the installed flag.
struct CUpdateItem {
  std::string name;            // DownloadFileName
  std::string version;         // DownloadFileVersion
  std::string url;             // DownloadFileURL: host and folder, no scheme, ending in "/"
  std::string size;            // DownloadFileSize, in KB
  std::string lowest_version;  // DownloadFileLowwestVersion (carried, never decides)
  std::string zip_flag;        // DownloadFileZipFlag
  std::string reg_flag;        // DownloadFileRegFlag
  std::string installed = "0"; // "1" once the new file is in place

  bool IsZipped() const;      // "y" in any letter case
  bool IsRegistered() const;  // "y" or "Y"
  // The size in KB, read in the C locale; 0 for a size that is not a finite number >= 0.
  double SizeKilobytes() const;
  // The name the file is published under: for a zip package, the name up to its last "." (the
  // whole name when it has none) followed by ".zip".
  std::string DownloadName() const;
};

class CUpdateList {
 public:
  std::vector<CUpdateItem>& items() { return m_items; }
  const std::vector<CUpdateItem>& items() const { return m_items; }
  int GetCount() const { return static_cast<int>(m_items.size()); }

  // Drops, from the last entry to the first, those that need no update: an existing file of
  // the system directory whose name does not end in "exe", "ocx" or "dll" (with letter case),
  // one whose installed version is not older than the published one, and one without a version
  // record (it counts as up to date). Entries with a name that is not a plain file name, a
  // version that is not numbers joined by dots, or a name already listed before, are refused
  // (dropped, with a log line). system_directory: a Windows path.
  void Analyse(const std::string& system_directory);

  bool reboot_needed() const { return m_reboot_needed; }
  void set_reboot_needed() { m_reboot_needed = true; }

 private:
  std::vector<CUpdateItem> m_items;
  bool m_reboot_needed = false;
};

}  // namespace vexaclient
