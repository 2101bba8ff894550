// CertAdmin's methods. Each one checks the page's site first (a refused page gets
// E_ACCESSDENIED and nothing runs), then gives its out-parameters their types by converting what
// the caller left there, does its work through the identity client or a dialog operation and
// fills nRet and the texts; every other outcome is S_OK. An object tears the process's state
// down when it goes only if its own VEXAInitialize built that state: a second control in the same
// process must not end the first one's login.
#include "identity/control/cert_admin.h"

#include <string>

#include "control_module/com_module.h"
#include "control_module/ole_control.h"
#include "control_module/site_lock.h"
#include "control_module/variant_results.h"
#include "foundation/identity_common/ie_sync_mode.h"
#include "identity/control/cert_admin_operations.h"
#include "identity/core/global_state.h"
#include "identity/dialogs/cert_export_wizard.h"
#include "identity/dialogs/cert_import_wizard.h"
#include "identity/service/identity_client.h"
#include "identity/store/call_guard.h"
#include "interfaces/cert_admin_interface.h"
#include "platform/com/site.h"

namespace vexa {
namespace {

using plat::HRESULT;
using plat::VARIANT;
using control_module::SetCodeResult;
using control_module::SetTextResult;
using control_module::TypeCodeResult;
using control_module::TypeTextResult;

// The text is written only when the result carries one, so otherwise sErrMsg keeps the text value
// it was given up front.
void Report(VARIANT* nRet, VARIANT* sErrMsg, const AdminResult& result) {
  SetCodeResult(nRet, result.code);
  if (result.message.has_value()) {
    SetTextResult(sErrMsg, *result.message);
  }
}

// Identity results go through ReportOf, which drops the text when the code is 0.
void Report(VARIANT* nRet, VARIANT* sErrMsg, const IdentityResult& result) {
  Report(nRet, sErrMsg, ReportOf(result));
}

// The library's caption, which the control's placeholder drawing shows.
constexpr char kCaption[] = "VEXA";

class CertAdmin : public plat::DispatchImpl<ICertAdmin>,
                  public plat::IObjectWithSiteUrl,
                  public control_module::OleControl {
 public:
  CertAdmin()
      : plat::DispatchImpl<ICertAdmin>(CertAdminDispatchTable()),
        control_module::OleControl(CLSID_CertAdmin, kCaption) {}
  // Only an object whose own VEXAInitialize succeeded, and which has not since uninitialized,
  // tears the state down; an exception from Uninitialize becomes a code through GuardCall, and
  // that code is dropped.
  ~CertAdmin() override {
    if (m_owns_state) {
      (void)GuardCall([] { return IdentityClient().Uninitialize().code; }, nullptr);
    }
  }

  // The three interfaces in the table are tried first; E_NOINTERFACE falls back to the control's
  // own interfaces, and any other result is returned as is.
  HRESULT QueryInterface(plat::REFIID iid, void** object) override {
    plat::InterfaceEntry entries[] = {
        {&IID_ICertAdmin, static_cast<ICertAdmin*>(this)},
        {&plat::IID_IDispatch, static_cast<ICertAdmin*>(this)},
        {&plat::IID_IObjectWithSiteUrl, static_cast<plat::IObjectWithSiteUrl*>(this)}};
    const HRESULT hr = plat::QueryInterfaceFromTable(entries, 3, iid, object);
    return hr == plat::E_NOINTERFACE ? QueryControlInterface(iid, object) : hr;
  }

  HRESULT SetSiteUrl(plat::LPCOLESTR url) override { return m_site.SetSiteUrl(url); }
  HRESULT GetSiteUrl(plat::BSTR* url) override { return m_site.GetSiteUrl(url); }

  // Ownership is taken only when Initialize returns kInitOk; the code and message are written
  // either way.
  HRESULT VEXAInitialize(VARIANT* sErrMsg, VARIANT* nRet) override {
    return Run({sErrMsg}, sErrMsg, nRet, [&] {
      const IdentityResult result = IdentityClient().Initialize();
      if (result.code == kInitOk) {
        m_owns_state = true;
      }
      SetCodeResult(nRet, result.code);
      SetTextResult(sErrMsg, result.message);
    });
  }

  // Ownership is cleared only on kUninitOk, so after a failed call the destructor still tries to
  // uninitialize.
  HRESULT VEXAUninitialize(VARIANT* sErrMsg, VARIANT* nRet) override {
    return Run({sErrMsg}, sErrMsg, nRet, [&] {
      const IdentityResult result = IdentityClient().Uninitialize();
      if (result.code == kUninitOk) {
        m_owns_state = false;
      }
      SetCodeResult(nRet, result.code);
      SetTextResult(sErrMsg, result.message);
    });
  }

  // A null sName proposes an empty name.
  HRESULT Login(VARIANT* sName, VARIANT* sErrMsg, VARIANT* nRet) override {
    return Run({sErrMsg}, sErrMsg, nRet, [&] {
      const std::string proposed = sName != nullptr ? plat::ReadGbk(*sName) : "";
      Report(nRet, sErrMsg, AdminLogin(proposed));
    });
  }

  // Logout has no out-parameters, so its result is dropped and only the site check can fail it.
  HRESULT Logout() override {
    return Run({}, nullptr, nullptr, [&] { (void)IdentityClient().Logout(); });
  }

  HRESULT CreateLoginUserInfo(VARIANT* sPlainText, VARIANT* sSignature, VARIANT* sCert,
                              VARIANT* sErrMsg, VARIANT* nRet) override {
    // All three output texts and the error text are typed before the work, so they hold text
    // values even after an early failure. The control's own login check comes first and gives -1;
    // the token is then made for the current user's name.
    return Run({sPlainText, sSignature, sCert, sErrMsg}, sErrMsg, nRet, [&] {
      IdentityClient client;
      if (!client.IsLoggedIn()) {
        Report(nRet, sErrMsg, AdminResult{kResultNotLoggedInByControl, kNotLoggedInText});
        return;
      }
      const CurrentUserResult current = client.CurrentUser();
      if (!current.ok()) {
        Report(nRet, sErrMsg, current);
        return;
      }
      const LoginTokenResult token = client.CreateLoginUserInfo(current.user_name);
      if (!token.ok()) {
        Report(nRet, sErrMsg, token);
        return;
      }
      SetTextResult(sPlainText, token.signed_data);
      SetTextResult(sSignature, token.signature);
      SetTextResult(sCert, token.certificate);
      SetCodeResult(nRet, kResultOk);
    });
  }

  HRESULT Signature(VARIANT* sPlainText, VARIANT* sSignature, VARIANT* sErrMsg,
                    VARIANT* nRet) override {
    // sPlainText is both input and output: it is read as GBK before the call and replaced by the
    // signed data on success.
    return Run({sPlainText, sSignature, sErrMsg}, sErrMsg, nRet, [&] {
      IdentityClient client;
      if (!client.IsLoggedIn()) {
        Report(nRet, sErrMsg, AdminResult{kResultNotLoggedInByControl, kNotLoggedInText});
        return;
      }
      const std::string text = sPlainText != nullptr ? plat::ReadGbk(*sPlainText) : "";
      const SignatureResult signed_text = client.Signature(text);
      if (!signed_text.ok()) {
        Report(nRet, sErrMsg, signed_text);
        return;
      }
      SetTextResult(sPlainText, signed_text.signed_data);
      SetTextResult(sSignature, signed_text.signature);
      SetCodeResult(nRet, kResultOk);
    });
  }

  // The wizard's return value goes straight to nRet; sErrMsg gets text only if an exception
  // reaches the guard.
  HRESULT CertImport(VARIANT* sErrMsg, VARIANT* nRet) override {
    return Run({sErrMsg}, sErrMsg, nRet, [&] { SetCodeResult(nRet, RunCertImportWizard()); });
  }

  HRESULT CertExport(VARIANT* sErrMsg, VARIANT* nRet) override {
    return Run({sErrMsg}, sErrMsg, nRet, [&] { SetCodeResult(nRet, RunCertExportWizard()); });
  }

  HRESULT ChangePasswd(VARIANT* sErrMsg, VARIANT* nRet) override {
    return Run({sErrMsg}, sErrMsg, nRet, [&] { Report(nRet, sErrMsg, AdminChangePasswd()); });
  }

  HRESULT CertQuery(VARIANT* sErrMsg, VARIANT* nRet) override {
    return Run({sErrMsg}, sErrMsg, nRet, [&] { Report(nRet, sErrMsg, AdminCertQuery()); });
  }

  // Runs only the site check and the guard, so its HRESULT tells a page whether the control serves
  // it.
  HRESULT Test() override {
    return Run({}, nullptr, nullptr, [] {});
  }

  // sResult is both the result and the error text. Names are joined with "|", so a, b, c give
  // "a|b|c", and no names give an empty text with code 0.
  HRESULT GetUsersString(VARIANT* sResult, VARIANT* nRet) override {
    return Run({sResult}, sResult, nRet, [&] {
      const UserNamesResult listed = IdentityClient().UserNames();
      if (!listed.ok()) {
        Report(nRet, sResult, listed);
        return;
      }
      std::string joined;
      for (int i = 0; i < listed.names.GetCount(); ++i) {
        if (i > 0) {
          joined += "|";
        }
        joined += listed.names.GetAt(i);
      }
      SetTextResult(sResult, joined);
      SetCodeResult(nRet, kResultOk);
    });
  }

  // The user deleted is always the current one; the page cannot name another.
  HRESULT DeleteUser(VARIANT* sErrMsg, VARIANT* nRet) override {
    return Run({sErrMsg}, sErrMsg, nRet, [&] {
      IdentityClient client;
      const CurrentUserResult current = client.CurrentUser();
      if (!current.ok()) {
        Report(nRet, sErrMsg, current);
        return;
      }
      Report(nRet, sErrMsg, client.DeleteUser(current.user_name));
    });
  }

  // Only nRet is typed here; a null url is passed on as an empty text.
  HRESULT PrepairForEntry(VARIANT* url, VARIANT* nRet) override {
    return Run({}, nullptr, nRet, [&] {
      const std::string text = url != nullptr ? plat::ReadGbk(*url) : "";
      SetCodeResult(nRet, RefreshIEForEntry(text));
    });
  }

  // The result is the name and id joined by "/", so name a and id 1 give "a/1".
  HRESULT GetUserID(VARIANT* sUserID, VARIANT* sErrMsg, VARIANT* nRet) override {
    return Run({sUserID, sErrMsg}, sErrMsg, nRet, [&] {
      const CurrentUserResult current = IdentityClient().CurrentUser();
      if (!current.ok()) {
        Report(nRet, sErrMsg, current);
        return;
      }
      SetTextResult(sUserID, current.user_name + "/" + current.user_id);
      SetCodeResult(nRet, kResultOk);
    });
  }

 protected:
  plat::IDispatch* ControlDispatch() override { return static_cast<ICertAdmin*>(this); }

 private:
  // The shape every method shares: the site check, the up-front typing of the texts and of
  // nRet, then the work, inside the boundary guard: an exception's code goes to nRet and its
  // text to error_text (when the method has one).
  template <typename Work>
  HRESULT Run(std::initializer_list<VARIANT*> texts, VARIANT* error_text, VARIANT* nRet,
              Work work) {
    // A refused site returns its failure HRESULT before any out-parameter is touched.
    const HRESULT access = m_site.CheckAccess();
    if (plat::FAILED(access)) {
      return access;
    }
    // The typing runs inside the guard, so a conversion that throws is also reported through nRet.
    GuardBoundary(
        [&] {
          for (VARIANT* text : texts) {
            TypeTextResult(text);
          }
          TypeCodeResult(nRet);
          work();
        },
        [&](int code, const std::string& text) {
          SetCodeResult(nRet, code);
          SetTextResult(error_text, text);
        });
    // The return is S_OK whatever the work reported: outcomes travel in nRet, not in the HRESULT.
    return plat::S_OK;
  }

  control_module::SiteLock m_site;
  // Decides whether the destructor uninitializes the process's state.
  bool m_owns_state = false;
};

}  // namespace

// Aggregation is refused; the object is created against the module lock, so the module's count
// covers it.
HRESULT CreateCertAdmin(plat::IUnknown* outer, plat::REFIID iid, void** object) {
  if (outer != nullptr) {
    return plat::CLASS_E_NOAGGREGATION;
  }
  return plat::ComObject<CertAdmin>::Create(&control_module::Module().lock(), iid, object);
}

}  // namespace vexa
