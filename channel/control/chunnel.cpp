// Chunnel's methods. Each one checks the page's site first (a page from elsewhere gets
// E_ACCESSDENIED and nothing runs); then, in this order where the method has them: the update
// gate (a reboot-pending update blocks the control), the lazy initialisation, the work. Inputs
// are read from converted copies and never changed; out-parameters are cleared before they are
// set, so a page's variable of any type can neither crash the page nor leak.
#include "channel/control/chunnel.h"

#include <new>
#include <string>

#include "channel/control/channel_message_box.h"
#include "channel/control/channel_settings.h"
#include "channel/control/chunnel_interface.h"
#include "channel/control/cookie_value.h"
#include "channel/control/local_app_launch.h"
#include "channel/http_request.h"
#include "control_module/site_lock.h"
#include "control_module/variant_results.h"
#include "foundation/identity_common/ie_sync_mode.h"
#include "foundation/identity_common/shared_settings.h"
#include "foundation/running_flag.h"
#include "platform/com/activation.h"
#include "platform/com/site.h"
#include "platform/inet/url.h"

namespace vexaclient {
namespace {

using plat::HRESULT;
using plat::VARIANT;
using control_module::SetCodeResult;
using control_module::SetTextResult;
using control_module::TypeCodeResult;
using control_module::TypeTextResult;

constexpr int kDeclinedCode = -316;
constexpr char kDeclinedText[] = "有新程序需要更新,请手动下载更新,并重启浏览器!";
constexpr int kJabberFailedCode = -1;
constexpr char kJabberFailedText[] = "CreateInstance g_pJabberMainDll Failed";
constexpr int kVexaFailedCode = -2;
constexpr char kVexaFailedText[] = "CreateInstance g_pVEXA Failed";
constexpr int kNoIdentityCode = -3;
constexpr char kNoIdentityText[] = "VEXAInitialize Failed";
constexpr int kRestartCode = -315;
constexpr char kRestartText[] = "Need restart IE";
constexpr char kRebootPendingText[] =
    "您已经更新了程序，但没有重新启动电脑，\r\n请您重新启动电脑后，再使用Ossen。";
constexpr int kLazyInitFailedCode = -1;
constexpr int kMessagingFailedCode = -1;
constexpr char kLoginImFailedText[] = "登录即时消息错误";
constexpr char kSendFailedText[] =
    "无法发送，请检查即时消息是否在线，若不在线，请重新登录Ossen！";
constexpr int kProbeFunction = 1001;
constexpr int kLaunchFunction = 1002;

constexpr char kDirectoryPath[] = "/VEXAService/Member/ComponentDataProvider.aspx";
constexpr char kUserIdCookie[] = "OA.USID";
constexpr char kSessionCookie[] = "OA.SNID";

std::string TextOf(const VARIANT* value) { return value != nullptr ? plat::ReadGbk(*value) : ""; }

std::string TrimBlanks(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    return "";
  }
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Whether another process holds the update flag (an update is running there).
bool UpdateRunningElsewhere() {
  plat::HANDLE probe = nullptr;
  if (!vexa::SetNamedFlag(kUpdateFlagName, kUpdateFlagSizeBytes, true, &probe)) {
    return true;
  }
  (void)vexa::SetNamedFlag(kUpdateFlagName, kUpdateFlagSizeBytes, false, &probe);
  return false;
}

class Chunnel : public plat::DispatchImpl<IChunnel>, public plat::IObjectWithSiteUrl {
 public:
  explicit Chunnel(ChannelState& state)
      : plat::DispatchImpl<IChunnel>(ChunnelDispatchTable()), m_state(state) {}

  HRESULT QueryInterface(plat::REFIID iid, void** object) override {
    plat::InterfaceEntry entries[] = {
        {&IID_IChunnel, static_cast<IChunnel*>(this)},
        {&plat::IID_IDispatch, static_cast<IChunnel*>(this)},
        {&plat::IID_IObjectWithSiteUrl, static_cast<plat::IObjectWithSiteUrl*>(this)}};
    return plat::QueryInterfaceFromTable(entries, 3, iid, object);
  }

  HRESULT SetSiteUrl(plat::LPCOLESTR url) override { return m_site.SetSiteUrl(url); }
  HRESULT GetSiteUrl(plat::BSTR* url) override { return m_site.GetSiteUrl(url); }

  HRESULT Xol_Test(plat::BSTR* /*pbstr*/) override {
    return Guard([] { return plat::S_OK; });
  }

  HRESULT VEXAInitialize(VARIANT* sErrMsg, VARIANT* nRet) override {
    return Guard([&] { return Initialize(sErrMsg, nRet); });
  }

  HRESULT VEXAUninitialize(VARIANT* sErrMsg, VARIANT* nRet) override {
    return Guard([&] {
      if (!LazyInitialize(sErrMsg, nRet, InitWaitMs())) {
        return plat::S_FALSE;
      }
      HubLink& hub = m_state.hub;
      (void)hub.CallVexa("Logout", {});
      if (plat::SUCCEEDED(hub.CallJabber("Logout", {}))) {
        (void)hub.CallVexa("VEXAUninitialize", {sErrMsg, nRet});
      }
      (void)hub.CallJabber("ExitKestrin", {});
      plat::CoUninitialize();
      WaitMilliseconds(InitWaitMs());
      return plat::S_OK;
    });
  }

  HRESULT Logout() override {
    return Gated([&] {
      if (!LazyInitialize(nullptr, nullptr, InitWaitMs())) {
        return plat::S_FALSE;
      }
      WaitMilliseconds(ShortWaitMs());
      HubLink& hub = m_state.hub;
      if (plat::SUCCEEDED(hub.CallVexa("Logout", {})) &&
          plat::SUCCEEDED(hub.CallJabber("Logout", {}))) {
        (void)hub.CallVexa("VEXAUninitialize", {nullptr, nullptr});
      }
      return plat::S_OK;
    });
  }

  HRESULT CertExport(VARIANT* sErrMsg, VARIANT* nRet) override {
    return Forward("CertExport", sErrMsg, nRet, {sErrMsg, nRet});
  }
  HRESULT CertImport(VARIANT* sErrMsg, VARIANT* nRet) override {
    return Forward("CertImport", sErrMsg, nRet, {sErrMsg, nRet});
  }
  HRESULT CertQuery(VARIANT* sErrMsg, VARIANT* nRet) override {
    return Forward("CertQuery", sErrMsg, nRet, {sErrMsg, nRet});
  }
  HRESULT ChangePasswd(VARIANT* sErrMsg, VARIANT* nRet) override {
    return Forward("ChangePasswd", sErrMsg, nRet, {sErrMsg, nRet});
  }
  HRESULT CreateLoginUserInfo(VARIANT* sPlainText, VARIANT* sSignature, VARIANT* sCert,
                              VARIANT* sErrMsg, VARIANT* nRet) override {
    return Forward("CreateLoginUserInfo", sErrMsg, nRet,
                   {sPlainText, sSignature, sCert, sErrMsg, nRet});
  }
  HRESULT DeleteUser(VARIANT* sErrMsg, VARIANT* nRet) override {
    return Forward("DeleteUser", sErrMsg, nRet, {sErrMsg, nRet});
  }
  HRESULT GetUsersString(VARIANT* sResult, VARIANT* nRet) override {
    return Forward("GetUsersString", sResult, nRet, {sResult, nRet});
  }
  HRESULT Login(VARIANT* sName, VARIANT* sErrMsg, VARIANT* nRet) override {
    return Forward("Login", sErrMsg, nRet, {sName, sErrMsg, nRet});
  }
  HRESULT Signature(VARIANT* sPlainText, VARIANT* sSignature, VARIANT* sErrMsg,
                    VARIANT* nRet) override {
    return Forward("Signature", sErrMsg, nRet, {sPlainText, sSignature, sErrMsg, nRet});
  }

  HRESULT PrepairForEntry(VARIANT* url, VARIANT* nRet) override {
    return Guard([&] {
      const vexa::RefreshFailureBox box{kChannelLibraryName, kChannelMessageBoxIcon};
      SetCodeResult(nRet, vexa::RefreshIEForEntry(TextOf(url), box));
      return plat::S_OK;
    });
  }

  HRESULT SetCookie(VARIANT* /*sServer*/, VARIANT* /*sCookieName*/, VARIANT* /*sCookieValue*/,
                    VARIANT* sErrMsg, VARIANT* nRet) override {
    return Gated([&] {
      // The inputs are the page's and stay as they are; no cookie is set.
      TypeTextResult(sErrMsg);
      TypeCodeResult(nRet);
      return plat::S_OK;
    });
  }

  HRESULT LoginIM(VARIANT* sServer, VARIANT* sErrMsg, VARIANT* nRet) override {
    return Gated([&] {
      if (!LazyInitialize(sErrMsg, nRet, InitWaitMs())) {
        return plat::S_FALSE;
      }
      TypeTextResult(sErrMsg);
      TypeCodeResult(nRet);
      return LogInToMessaging(TextOf(sServer), sErrMsg, nRet);
    });
  }

  HRESULT SendIMMsg(VARIANT* sUser, VARIANT* sErrMsg, VARIANT* nRet) override {
    return Gated([&] {
      if (!LazyInitialize(sErrMsg, nRet, ShortWaitMs())) {
        return plat::S_FALSE;
      }
      TypeTextResult(sErrMsg);
      TypeCodeResult(nRet);
      const HRESULT hr = m_state.hub.CallJabber("SendMsg", {TextOf(sUser)});
      if (hr == plat::S_OK) {
        SetCodeResult(nRet, 0);
        return plat::S_OK;
      }
      if (hr == plat::S_FALSE) {
        SetCodeResult(nRet, kMessagingFailedCode);
        SetTextResult(sErrMsg, kSendFailedText);
      }
      return hr;
    });
  }

  HRESULT InvokeFunc(VARIANT* iFuncID, VARIANT* strPara, VARIANT* strRet, VARIANT* strErrMsg,
                     VARIANT* iRet) override {
    return Guard([&] {
      const int function = iFuncID != nullptr ? plat::ReadI2(*iFuncID) : 0;
      if (function == kProbeFunction) {
        SetTextResult(strRet, "1");
        SetCodeResult(iRet, 1);
        return plat::S_OK;
      }
      if (function == kLaunchFunction) {
        (void)LaunchLocalApp(TextOf(strPara));
        SetTextResult(strRet, "OK");
        SetCodeResult(iRet, 1);
        return plat::S_OK;
      }
      plat::Variant result;
      const HRESULT hr =
          m_state.hub.CallVexa("InvokeFunc", {iFuncID, strPara, strRet, strErrMsg}, result.get());
      if (plat::FAILED(hr)) {
        return hr;
      }
      return static_cast<HRESULT>(plat::ReadI4(*result));
    });
  }

 private:
  // The site check, then work inside the boundary: no exception leaves a method.
  template <typename Work>
  HRESULT Guard(Work work) {
    const HRESULT access = m_site.CheckAccess();
    if (plat::FAILED(access)) {
      return access;
    }
    try {
      return work();
    } catch (const std::bad_alloc&) {
      return plat::E_OUTOFMEMORY;
    } catch (...) {
      return plat::E_FAIL;
    }
  }

  // Guard with the update gate: while an update waits for a reboot, S_FALSE and nothing touched.
  template <typename Work>
  HRESULT Gated(Work work) {
    return Guard([&] {
      if (m_state.update_state == kUpdateRebootPending) {
        return plat::S_FALSE;
      }
      return work();
    });
  }

  // The nine identity methods the hub's Vexa answers: gate, lazy initialisation, then the same
  // method there with the page's variables; its HRESULT goes back unchanged.
  HRESULT Forward(const char* member, VARIANT* error_text, VARIANT* nRet,
                  std::initializer_list<VARIANT*> args) {
    return Gated([&] {
      if (!LazyInitialize(error_text, nRet, InitWaitMs())) {
        return plat::S_FALSE;
      }
      return m_state.hub.CallVexa(member, args);
    });
  }

  // Until an initialisation has reached the hub, every method that needs the hub waits (serving
  // the thread's messages before and after, so the page stays alive) and initialises first.
  // False, with nRet -1 and the initialisation's message left in error_text, when that failed.
  bool LazyInitialize(VARIANT* error_text, VARIANT* nRet, int wait_ms) {
    if (m_state.initialized) {
      return true;
    }
    (void)PeekAndPump();
    WaitMilliseconds(wait_ms);
    (void)PeekAndPump();
    plat::Variant scratch_text;
    plat::Variant scratch_code;
    HRESULT hr = plat::E_FAIL;
    try {
      hr = Initialize(error_text != nullptr ? error_text : scratch_text.get(),
                      nRet != nullptr ? nRet : scratch_code.get());
    } catch (...) {
      hr = plat::E_FAIL;
    }
    if (hr != plat::S_OK) {
      SetCodeResult(nRet, kLazyInitFailedCode);
      return false;
    }
    return true;
  }

  HRESULT Initialize(VARIANT* sErrMsg, VARIANT* nRet) {
    if (!m_state.update_ran && vexa::SetNamedFlag(kUpdateFlagName, kUpdateFlagSizeBytes, true,
                                                  &m_state.update_flag)) {
      m_state.update_ran = true;
      m_state.update_state = m_state.update_check();
      (void)vexa::SetNamedFlag(kUpdateFlagName, kUpdateFlagSizeBytes, false,
                               &m_state.update_flag);
    }
    if (m_state.update_state == kUpdateDeclined) {
      SetCodeResult(nRet, kDeclinedCode);
      SetTextResult(sErrMsg, kDeclinedText);
      return plat::S_FALSE;
    }
    if (UpdateRunningElsewhere()) {
      return plat::S_FALSE;
    }
    if (m_state.update_state == kUpdateRebootPending) {
      ChannelMessageBox(kRebootPendingText);
      return plat::S_FALSE;
    }
    (void)plat::CoInitialize(nullptr);
    HubLink& hub = m_state.hub;
    if (hub.CreateJabber() != plat::S_OK) {
      hub.ReleaseJabber();
      SetCodeResult(nRet, kJabberFailedCode);
      SetTextResult(sErrMsg, kJabberFailedText);
      return plat::S_FALSE;
    }
    // A Vexa held from an earlier initialisation is let go before the new one is made, so the
    // hub does not count the old reference for the rest of the process.
    if (hub.CreateVexa() != plat::S_OK) {
      hub.ReleaseVexa();
      hub.ReleaseJabber();
      SetCodeResult(nRet, kVexaFailedCode);
      SetTextResult(sErrMsg, kVexaFailedText);
      return plat::S_FALSE;
    }
    const HRESULT hr = hub.CallVexa("VEXAInitialize", {sErrMsg, nRet});
    if (plat::FAILED(hr)) {
      return hr;
    }
    if (hr == plat::S_FALSE) {
      SetCodeResult(nRet, kNoIdentityCode);
      hub.ReleaseVexa();
      hub.ReleaseJabber();
      ChannelMessageBox(kNoIdentityText);
      return plat::S_FALSE;
    }
    m_state.initialized = true;
    if (m_state.update_state == kUpdateRestartBrowser) {
      m_state.update_state = kUpdateNotRun;
      SetCodeResult(nRet, kRestartCode);
      SetTextResult(sErrMsg, kRestartText);
      return plat::S_FALSE;
    }
    return plat::S_OK;
  }

  // Starts the messaging engine in the hub for the user logged in to the identity service, with
  // the portal's directory address and login cookies. Fails (nRet -1, S_FALSE) when no user is
  // logged in or the engine library is missing, instead of starting nothing as if it worked.
  HRESULT LogInToMessaging(const std::string& server, VARIANT* sErrMsg, VARIANT* nRet) {
    HubLink& hub = m_state.hub;
    plat::Variant user_id;
    HRESULT hr = hub.CallVexa("GetUserID", {user_id.get(), sErrMsg, nRet});
    if (hr != plat::S_OK) {
      return hr;
    }
    if (nRet != nullptr && plat::ReadI2(*nRet) != 0) {
      SetCodeResult(nRet, kMessagingFailedCode);
      return plat::S_FALSE;
    }
    const std::string identifier = plat::ReadGbk(*user_id);
    const std::size_t slash = identifier.find('/');
    const std::string user = slash == std::string::npos ? identifier : identifier.substr(slash + 1);
    const std::string password = user + vexa::MessagingPasswordSuffix();

    const std::string host = vexa::ServerHost();
    std::string user_cookie = GetCookieValue("http://" + host + "/", kUserIdCookie);
    std::string session_cookie = GetCookieValue("http://" + host + "/", kSessionCookie);
    if (user_cookie.empty() || session_cookie.empty()) {
      user_cookie = GetCookieValue("https://" + host + "/", kUserIdCookie);
      session_cookie = GetCookieValue("https://" + host + "/", kSessionCookie);
    }
    // The engine takes the directory's port apart from its address; a portal host that names a
    // port of its own is served there, not on 443.
    std::string directory_host = host;
    std::string directory_port = "443";
    auto portal = plat::ParseUrl(host, plat::MissingScheme::Https);
    if (portal.ok() && portal->explicit_port) {
      directory_host = portal->host;
      directory_port = std::to_string(portal->port);
    }
    hr = hub.CallJabber("SetParameters",
                        {directory_host + kDirectoryPath, directory_port, "1",
                         std::string(kUserIdCookie) + "*" + kSessionCookie,
                         user_cookie + "*" + session_cookie});
    if (plat::FAILED(hr)) {
      return hr;
    }
    if (hr == plat::S_FALSE) {
      SetCodeResult(nRet, kMessagingFailedCode);
      SetTextResult(sErrMsg, kLoginImFailedText);
      return plat::S_FALSE;
    }
    hr = hub.CallJabber("InitAndAutoLogin", {user, password, TrimBlanks(server), identifier});
    if (hr == plat::S_OK) {
      SetCodeResult(nRet, 0);
    } else if (plat::SUCCEEDED(hr)) {
      SetCodeResult(nRet, kMessagingFailedCode);
      SetTextResult(sErrMsg, kLoginImFailedText);
    }
    return hr;
  }

  ChannelState& m_state;
  control_module::SiteLock m_site;
};

}  // namespace

HRESULT CreateChunnel(ChannelState& state, plat::ServerLock* lock, plat::IUnknown* outer,
                      plat::REFIID iid, void** object) {
  if (outer != nullptr) {
    return plat::CLASS_E_NOAGGREGATION;
  }
  return plat::ComObject<Chunnel>::Create(lock, iid, object, state);
}

}  // namespace vexaclient
