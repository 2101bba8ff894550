// The two registry values are opened for each read or write, as the browser's own settings
// dialog may change them in between; the wait goes through the machine's clock so that tests
// advance a fake clock instead of sleeping.
#include "foundation/identity_common/ie_sync_mode.h"

#include "foundation/message_boxes.h"
#include "platform/machine/machine.h"
#include "platform/shell/shell_execute.h"
#include "platform/registry/registry_api.h"

namespace vexa {
namespace {

constexpr int kShowNormal = 1;  // SW_SHOWNORMAL
constexpr int kRestoreWaits = 10;
constexpr std::int64_t kRestoreWaitMicros = 200 * 1000;
constexpr char kUpdateFailedText[] = "[VEXA]更新Internet Explorer信息失败！";

// The DWORD value, or false when the key or value cannot be read or is not a REG_DWORD.
bool ReadDword(const char* name, plat::DWORD* value) {
  plat::HKEY key = nullptr;
  if (plat::RegOpenKeyExA(plat::HKEY_CURRENT_USER, kInternetSettingsKey, 0, plat::KEY_READ,
                          &key) != plat::ERROR_SUCCESS) {
    return false;
  }
  plat::DWORD type = plat::REG_NONE;
  plat::BYTE data[4] = {0, 0, 0, 0};
  plat::DWORD size = sizeof(data);
  const plat::LSTATUS status = plat::RegQueryValueExA(key, name, nullptr, &type, data, &size);
  plat::RegCloseKey(key);
  if (status != plat::ERROR_SUCCESS || type != plat::REG_DWORD || size != sizeof(data)) {
    return false;
  }
  *value = static_cast<plat::DWORD>(data[0]) | static_cast<plat::DWORD>(data[1]) << 8 |
           static_cast<plat::DWORD>(data[2]) << 16 | static_cast<plat::DWORD>(data[3]) << 24;
  return true;
}

// Opens the existing key (never creates it: a user without it has no browser settings to
// change) and writes value as a little-endian REG_DWORD.
bool WriteDword(const char* name, plat::DWORD value) {
  plat::HKEY key = nullptr;
  if (plat::RegOpenKeyExA(plat::HKEY_CURRENT_USER, kInternetSettingsKey, 0, plat::KEY_SET_VALUE,
                          &key) != plat::ERROR_SUCCESS) {
    return false;
  }
  const plat::BYTE data[4] = {
      static_cast<plat::BYTE>(value), static_cast<plat::BYTE>(value >> 8),
      static_cast<plat::BYTE>(value >> 16), static_cast<plat::BYTE>(value >> 24)};
  const plat::LSTATUS status =
      plat::RegSetValueExA(key, name, 0, plat::REG_DWORD, data, sizeof(data));
  plat::RegCloseKey(key);
  return status == plat::ERROR_SUCCESS;
}

bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int ReportFailure(const RefreshFailureBox& box) {
  MessageBoxOk(kUpdateFailedText, box.caption, box.icon);
  return kRefreshFailed;
}

}  // namespace

CIESyncMode::CIESyncMode() : m_sync_mode(GetSyncMode()) {}

CIESyncMode::~CIESyncMode() = default;

plat::DWORD CIESyncMode::GetSyncMode() {
  plat::DWORD value = 0;
  return ReadDword(kSyncModeValue, &value) ? value : kSyncModeEveryVisit;
}

bool CIESyncMode::SetSyncMode(plat::DWORD value) { return WriteDword(kSyncModeValue, value); }

bool CIESyncMode::RestoreSyncMode() { return SetSyncMode(m_sync_mode); }

bool CIESyncMode::SetForcedFlag(plat::DWORD value) { return WriteDword(kForcedFlagValue, value); }

plat::DWORD CIESyncMode::GetForcedFlag() {
  plat::DWORD value = 0;
  return ReadDword(kForcedFlagValue, &value) ? value : 0;
}

bool IsLaunchableEntryUrl(const std::string& url) {
  std::size_t scheme_end = 0;
  while (scheme_end < url.size() && IsAsciiAlpha(url[scheme_end])) {
    ++scheme_end;
  }
  std::string scheme = url.substr(0, scheme_end);
  for (char& c : scheme) {
    c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  if ((scheme != "http" && scheme != "https") || url.compare(scheme_end, 3, "://") != 0) {
    return false;
  }
  const std::size_t host_start = scheme_end + 3;
  const std::size_t host_end = url.find_first_of("/?#", host_start);
  const std::string authority = url.substr(host_start, host_end == std::string::npos
                                                           ? std::string::npos
                                                           : host_end - host_start);
  // A host is needed, and user information ("a@b") is refused: it only serves to disguise
  // which site the browser opens.
  if (authority.empty() || authority[0] == ':' || authority.find('@') != std::string::npos) {
    return false;
  }
  for (char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F || c == '"' || c == '\'' || c == '`' || c == '<' ||
        c == '>' || c == '\\') {
      return false;
    }
  }
  return true;
}

int RefreshIEForEntry(const std::string& url, const RefreshFailureBox& failure_box) {
  CIESyncMode sync_mode;
  if (sync_mode.remembered_sync_mode() == kSyncModeEveryVisit) {
    (void)sync_mode.SetForcedFlag(0);
    return kRefreshNotNeeded;
  }
  if (sync_mode.GetForcedFlag() != 0) {
    (void)sync_mode.SetForcedFlag(0);
    return kRefreshedWindow;
  }
  if (!IsLaunchableEntryUrl(url)) {
    return ReportFailure(failure_box);
  }
  if (!sync_mode.SetSyncMode(kSyncModeEveryVisit)) {
    // A write reported as failed may still have reached the hive: put the value back.
    (void)sync_mode.RestoreSyncMode();
    return ReportFailure(failure_box);
  }
  // Without the marker the new window's page would find the old setting restored and start
  // yet another window: give up before starting one.
  if (!sync_mode.SetForcedFlag(1)) {
    (void)sync_mode.RestoreSyncMode();
    return ReportFailure(failure_box);
  }
  (void)plat::ShellExecuteA(nullptr, nullptr, "IEXPLORE.EXE", url.c_str(), nullptr, kShowNormal);
  plat::Clock& clock = plat::CurrentMachine().clock();
  for (int i = 0; i < kRestoreWaits; ++i) {
    clock.SleepUntil(clock.MonotonicMicros() + kRestoreWaitMicros);
  }
  (void)sync_mode.RestoreSyncMode();
  return kRefreshStarted;
}

}  // namespace vexa
