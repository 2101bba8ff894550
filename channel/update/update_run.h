// The update dialog's work, apart from the dialog: download every entry of the update list into
// the staging folder jupdate, check signatures and hold each file to its entry, unpack
// packages, put the new files in place, register them, and leave for the next reboot what
// could not be replaced.
//
// Crash safety: nothing of the system directory changes until every entry is downloaded,
// checked and unpacked. Each new file then replaces its target with one rename, so a target is
// always the old or the new file whole. The registrations still to do are kept in the journal
// jupdate.pending beside the staging folder from before the first rename until they ran, and
// FinishPendingWork (the next update check calls it first) runs those a killed process left.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "channel/http_request.h"
#include "channel/update/update_list.h"
#include "platform/base/status.h"

namespace vexaclient {

// Settings of section [update] in machine.ini.
struct UpdateSettings {
  std::uint64_t max_unpacked_bytes = 256ull << 20;  // "max_unpacked_bytes": a package's content
  long registration_timeout_ms = 30000;             // "registration_timeout_ms"
  long pause_after_download_ms = 1500;              // the dialog's pause after each download
  static UpdateSettings FromMachine();
};

// What the run tells the dialog while it works.
struct UpdateRunView {
  std::function<void(const std::string& text)> set_status;  // may be empty
  ProgressBar* bar = nullptr;                               // may be null
};

struct UpdateRunResult {
  bool downloaded = false;   // every entry arrived, passed its checks and was unpacked
  std::string failed_name;   // the entry that did not, when downloaded is false
};

class UpdateRun {
 public:
  UpdateRun(CUpdateList& list, const UpdateSettings& settings);

  // Empties the staging folder (deleting it for good, with everything in it) and creates it.
  plat::Status PrepareStagingFolder();
  // The whole run: the downloads, then (when all succeeded) InstallFiles, RegisterFiles and,
  // when a file could not be replaced, the reboot renames and the marker.
  UpdateRunResult Run(const UpdateRunView& view);

  // Puts each staged file over its target (one rename); "1" in the entry's installed flag on
  // success, else a log line and the list's reboot-needed flag. The staging folder is removed
  // when nothing failed. False when something failed.
  bool InstallFiles();
  // Registers the installed entries that ask for it: "/RegServer" for names ending in "exe",
  // else the system folder's regsvr32.exe with the path and "-s"; each run is waited for (at
  // most the setting) and a failure logged.
  void RegisterFiles();
  // For each entry not installed, a rename at the next reboot, and the marker's deletion then;
  // only after those are recorded is the marker success.txt written, so a process killed in
  // between never leaves a marker without its removal.
  plat::Status ScheduleReplaceAtReboot();

 private:
  plat::Status DownloadEntry(const CUpdateItem& item, DownloadProgress* progress);

  CUpdateList& m_list;
  UpdateSettings m_settings;
};

// Windows paths of the update's files.
std::string StagingFolder();         // C:\WINDOWS\system32\jupdate
std::string SuccessMarkerPath();     // ...\jupdate\success.txt
std::string PendingJournalPath();    // ...\system32\jupdate.pending

// Runs the registrations a killed update left in the journal and removes it; nothing while the
// marker says a reboot is pending (the targets are still the old files then).
void FinishPendingWork(const UpdateSettings& settings);

}  // namespace vexaclient
