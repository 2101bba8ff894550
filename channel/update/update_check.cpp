/*
 * Runs the automatic update check and turns its outcome into an UpdateState value. It first
 * finishes pending work, then fetches and parses the manifest over HTTPS and compares it with the
 * system directory. A success marker left by an earlier run blocks the update until a reboot.
 * Otherwise the person is asked, the update dialog downloads and installs, and message boxes
 * decide between a browser restart and a reboot.
 */
#include "channel/update/update_check.h"

#include <memory>

#include "channel/http_request.h"
#include "channel/update/manifest_parser.h"
#include "channel/update/update_dialog.h"
#include "channel/update/update_log.h"
#include "channel/update/update_run.h"
#include "platform/inet/url.h"
#include "platform/kernel/reboot.h"
#include "platform/machine/machine.h"
#include "platform/ui/message_box.h"

namespace vexaclient {
namespace {

constexpr char kDefaultPortalHost[] = "portal.vexa.example";
constexpr char kManifestPath[] = "/update/AutoUpdate.xml";

bool MarkerExists() {
  plat::Machine& machine = plat::CurrentMachine();
  auto host = machine.ResolvePath(SuccessMarkerPath());
  // A marker path that cannot be resolved counts as no marker, the same as a file that cannot be
  // found.
  return host.ok() && machine.fs().Stat(*host).ok();
}

}  // namespace

bool FetchUpdateList(CUpdateList* list) {
  plat::Machine& machine = plat::CurrentMachine();
  const std::string address =
      machine.settings().Get("vexa", "server_host", kDefaultPortalHost) + kManifestPath;
  // A host without a scheme is read as https; an address that parses as not secure is refused
  // before any request.
  auto url = plat::ParseUrl(address, plat::MissingScheme::Https);
  if (!url.ok() || !url->secure) {
    WriteLog("the manifest address " + address + " is not usable");
    return false;
  }
  char* response = nullptr;
  int length = 0;
  CHttpRequest request;
  const BOOL fetched =
      request.SendHttpRequest(TRUE, 1, nullptr, url->host.c_str(), std::to_string(url->port).c_str(),
                              url->object.c_str(), nullptr, 0, &response, &length, nullptr);
  // The owner takes the response buffer at once, so it is released on every return below,
  // including the failure ones.
  std::unique_ptr<char[]> owner(response);
  if (!fetched) {
    WriteLog(std::string("the manifest cannot be fetched: ") + (response != nullptr ? response : ""));
    return false;
  }
  // The size is checked before parsing, so an oversized manifest gives false and never reaches the
  // parser.
  if (static_cast<std::size_t>(length) > kMaxManifestBytes) {
    WriteLog("the manifest is larger than " + std::to_string(kMaxManifestBytes) + " bytes");
    return false;
  }
  CManifestParser().Parse(std::string(response, static_cast<std::size_t>(length)), list);
  list->Analyse(machine.SystemDirectory());
  return true;
}

bool RebootSystem() {
  return plat::RecordRebootRequest(plat::CurrentMachine(), "the update of VEXAClient").ok();
}

int CheckAndApplyUpdate() {
  const UpdateSettings settings = UpdateSettings::FromMachine();
  FinishPendingWork(settings);
  CUpdateList list;
  // A failed fetch and an empty list both count as nothing to do. Both are checked before the
  // marker, so without newer files a pending marker is not reported.
  if (!FetchUpdateList(&list) || list.GetCount() == 0) {
    return kUpdateNothingToDo;
  }
  if (MarkerExists()) {
    return kUpdateRebootPending;
  }
  if (plat::MessageBoxA(nullptr, "信息技术部已发布新的Ossen版本，是否马上更新!", "Ossen更新提示",
                        plat::MB_YESNO | plat::MB_ICONINFORMATION) != plat::IDYES) {
    return kUpdateDeclined;
  }
  {
    CUpdateDlg dialog(list, settings);
    // The dialog ends with IDOK only after a complete run; a failed download closes it another
    // way, which leaves the state at reboot pending.
    if (dialog.DoModal() != plat::IDOK) {
      return kUpdateRebootPending;
    }
  }
  if (!list.reboot_needed()) {
    plat::MessageBoxA(nullptr, "Ossen更新完毕，需要重启浏览器!", "Ossen更新完毕",
                      plat::MB_OK | plat::MB_ICONINFORMATION);
    return kUpdateRestartBrowser;
  }
  if (plat::MessageBoxA(nullptr, "更新完毕，需要重新启动操作系统，是否立即重启？", "Ossen更新完毕",
                        plat::MB_YESNO | plat::MB_ICONINFORMATION | plat::MB_DEFBUTTON2) !=
      plat::IDYES) {
    return kUpdateRebootPending;
  }
  // RebootSystem only records the request, so kUpdateRebooting means that a reboot was recorded,
  // not performed.
  if (RebootSystem()) {
    return kUpdateRebooting;
  }
  plat::MessageBoxA(nullptr, "重启失败，请您手工重启动WINDOWS", "重启失败提示", plat::MB_OK);
  return kUpdateRebootPending;
}

}  // namespace vexaclient
