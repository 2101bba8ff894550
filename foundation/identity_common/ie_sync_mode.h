// Internet Explorer's page-check setting around the opening of a portal entry page: before the
// page is opened, the setting is switched to "every visit" so the entry page is fetched fresh,
// a new browser window is started on it, and the old setting is put back two seconds later. A
// marker value tells the page in the new window that it is the refreshed one.
#pragma once

#include <string>

#include "platform/base/win_types.h"

namespace vexa {

// The two values, per user, under HKEY_CURRENT_USER of this key; shared by every process.
constexpr char kInternetSettingsKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr char kSyncModeValue[] = "SyncMode5";
constexpr char kForcedFlagValue[] = "VEXASetSyncMode";
// SyncMode5 = 4: check for a newer page on every visit.
constexpr plat::DWORD kSyncModeEveryVisit = 4;

// Results of RefreshIEForEntry.
constexpr int kRefreshNotNeeded = 0;        // the setting already checks on every visit
constexpr int kRefreshedWindow = 200;       // this call comes from the page of a refresh window
constexpr int kRefreshStarted = 300;        // a refresh window was started
constexpr int kRefreshFailed = -500;        // the setting could not be changed, or a bad URL

// Reads and writes the two values. A value that is missing, unreadable or not a REG_DWORD
// counts as unreadable: reading a REG_SZ "4" as four raw bytes would give 52 and write it
// back as a number, corrupting the user's browser setting.
class CIESyncMode {
 public:
  // Remembers the current SyncMode5 (4 when unreadable).
  CIESyncMode();
  virtual ~CIESyncMode();  // restores nothing
  CIESyncMode(const CIESyncMode&) = delete;
  CIESyncMode& operator=(const CIESyncMode&) = delete;

  // SyncMode5, or 4 when it cannot be read.
  plat::DWORD GetSyncMode();
  // Writes SyncMode5 as REG_DWORD. False when the key does not open for setting values or the
  // write fails.
  bool SetSyncMode(plat::DWORD value);
  // SetSyncMode of the value remembered at construction.
  bool RestoreSyncMode();
  // The marker VEXASetSyncMode, written and read like SyncMode5; 0 when it cannot be read.
  bool SetForcedFlag(plat::DWORD value);
  plat::DWORD GetForcedFlag();

  plat::DWORD remembered_sync_mode() const { return m_sync_mode; }

 private:
  plat::DWORD m_sync_mode;
};

// Whether url may be handed to the browser: an absolute http or https URL with a host and no
// blank, quote or control character, so page text cannot turn into options of the browser's
// command line.
bool IsLaunchableEntryUrl(const std::string& url);

// Makes sure the entry page at url (GBK) opens fresh:
//   0    SyncMode5 is 4 already; the marker is cleared;
//   200  the marker was set (the call comes from a refresh window's page); it is cleared;
//   300  SyncMode5 was switched to 4, the marker set, "IEXPLORE.EXE" started on url, and after
//        10 waits of 200 ms on the machine's clock SyncMode5 was put back;
//   -500 url is not launchable, or SyncMode5 or the marker could not be written: an ownerless
//        box "[VEXA]更新Internet Explorer信息失败！" as failure_box says is shown, nothing is
//        started and SyncMode5 keeps (or gets back) the value found.
// A failure to start the browser itself is not detected (300). Not guarded against other
// processes: the values are shared, as the browser's own settings are. The channel library
// shows the box as its framework does: its own name as title, an exclamation icon.
struct RefreshFailureBox {
  const char* caption;
  plat::UINT icon;  // an MB_ICON* value, 0 for none
};
constexpr RefreshFailureBox kRefreshFailureBox{"Ossen", 0};
int RefreshIEForEntry(const std::string& url, const RefreshFailureBox& failure_box = kRefreshFailureBox);

}  // namespace vexa
