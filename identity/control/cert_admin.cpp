// CertAdmin's methods. Each one checks the page's site first (a refused page gets
// E_ACCESSDENIED and nothing runs), then gives its out-parameters their types by converting what
// the caller left there, does its work and fills nRet and the texts; every other outcome is
// S_OK. An object tears the process's state down when it goes only if its own VEXAInitialize
// built that state: a second control in the same process must not end the first one's login.
#include "identity/control/cert_admin.h"

#include <string>

#include "foundation/string_list.h"
#include "identity/command_records.h"
#include "identity/control/variant_results.h"
#include "identity/dialogs/cert_admin_dialogs.h"
#include "identity/dialogs/cert_admin_wizards.h"
#include "identity/dispatcher.h"
#include "identity/global_state.h"
#include "identity/identity_commands.h"
#include "identity/ie_sync_mode.h"
#include "identity/control/cert_admin_interface.h"
#include "control_module/com_module.h"
#include "control_module/site_lock.h"
#include "identity/record_fields.h"
#include "platform/com/site.h"

namespace vexa {
namespace {

using plat::HRESULT;
using plat::VARIANT;

constexpr char kLoginTokenPrefix[] = "****************";

void Report(VARIANT* nRet, VARIANT* sErrMsg, const AdminResult& result) {
  SetCodeResult(nRet, result.code);
  if (result.message.has_value()) {
    SetTextResult(sErrMsg, *result.message);
  }
}

// The logged-in flag of g_GlobalVar; false without global state.
bool LoggedIn() {
  GlobalVar* global = IdentityService().GetGlobalVar();
  return global != nullptr && global->IsLoggedIn();
}

class CertAdmin : public plat::DispatchImpl<ICertAdmin>, public plat::IObjectWithSiteUrl {
 public:
  CertAdmin() : plat::DispatchImpl<ICertAdmin>(CertAdminDispatchTable()) {}
  ~CertAdmin() override {
    if (m_owns_state) {
      (void)UninitializeGlobal(nullptr);
    }
  }

  HRESULT QueryInterface(plat::REFIID iid, void** object) override {
    plat::InterfaceEntry entries[] = {
        {&IID_ICertAdmin, static_cast<ICertAdmin*>(this)},
        {&plat::IID_IDispatch, static_cast<ICertAdmin*>(this)},
        {&plat::IID_IObjectWithSiteUrl, static_cast<plat::IObjectWithSiteUrl*>(this)}};
    return plat::QueryInterfaceFromTable(entries, 3, iid, object);
  }

  HRESULT SetSiteUrl(plat::LPCOLESTR url) override { return m_site.SetSiteUrl(url); }
  HRESULT GetSiteUrl(plat::BSTR* url) override { return m_site.GetSiteUrl(url); }

  HRESULT VEXAInitialize(VARIANT* sErrMsg, VARIANT* nRet) override {
    return Run({sErrMsg}, nRet, [&] {
      char message[kInitMessageBytes] = {};
      (void)IdentityService();
      const int code = InitializeGlobal(message);
      if (code == kInitOk) {
        m_owns_state = true;
      }
      SetCodeResult(nRet, code);
      SetTextResult(sErrMsg, FieldText(message));
    });
  }

  HRESULT VEXAUninitialize(VARIANT* sErrMsg, VARIANT* nRet) override {
    return Run({sErrMsg}, nRet, [&] {
      char message[kInitMessageBytes] = {};
      (void)IdentityService();
      const int code = UninitializeGlobal(message);
      if (code == kUninitOk) {
        m_owns_state = false;
      }
      SetCodeResult(nRet, code);
      SetTextResult(sErrMsg, FieldText(message));
    });
  }

  HRESULT Login(VARIANT* sName, VARIANT* sErrMsg, VARIANT* nRet) override {
    return Run({sErrMsg}, nRet, [&] {
      const std::string proposed = sName != nullptr ? plat::ReadGbk(*sName) : "";
      Report(nRet, sErrMsg, AdminLogin(proposed));
    });
  }

  HRESULT Logout() override {
    return Run({}, nullptr, [&] {
      PlainOutput output{};
      DispatchCommand(IdentityService(), CMD_LOGIN, kCmdLogout, nullptr, &output);
    });
  }

  HRESULT CreateLoginUserInfo(VARIANT* sPlainText, VARIANT* sSignature, VARIANT* sCert,
                              VARIANT* sErrMsg, VARIANT* nRet) override {
    return Run({sPlainText, sSignature, sCert, sErrMsg}, nRet, [&] {
      if (!LoggedIn()) {
        Report(nRet, sErrMsg, {-1, std::string(kNotLoggedInText)});
        return;
      }
      std::string name;
      std::string message;
      if (GetCurrentUserName(&name, &message) != 0) {
        Report(nRet, sErrMsg, {-1, message});
        return;
      }
      CreateLoginUserInfoInput input{};
      CopyTextField(input.token_prefix, kLoginTokenPrefix);
      CopyTextField(input.user_name, name);
      CreateLoginUserInfoOutput output{};
      DispatchCommand(IdentityService(), CMD_LOGIN, kCmdCreateLoginUserInfo, &input, &output);
      if (output.code != kResultOk) {
        Report(nRet, sErrMsg, {output.code, FieldText(output.message)});
        return;
      }
      SetTextResult(sPlainText, FieldText(output.signed_data));
      SetTextResult(sSignature, FieldText(output.signature));
      SetTextResult(sCert, FieldText(output.certificate));
      SetCodeResult(nRet, kResultOk);
    });
  }

  HRESULT Signature(VARIANT* sPlainText, VARIANT* sSignature, VARIANT* sErrMsg,
                    VARIANT* nRet) override {
    return Run({sPlainText, sSignature, sErrMsg}, nRet, [&] {
      if (!LoggedIn()) {
        Report(nRet, sErrMsg, {-1, std::string(kNotLoggedInText)});
        return;
      }
      const std::string text = sPlainText != nullptr ? plat::ReadGbk(*sPlainText) : "";
      SignatureInput input{static_cast<std::int32_t>(text.size()), text.data()};
      char* block = nullptr;
      SignatureOutput output{};
      output.signed_data = &block;
      DispatchCommand(IdentityService(), CMD_LOGIN, kCmdSignature, &input, &output);
      if (output.code != kResultOk) {
        FreeCommandBlock(block);
        Report(nRet, sErrMsg, {output.code, FieldText(output.message)});
        return;
      }
      const std::string signed_data = block != nullptr ? std::string(block) : std::string();
      FreeCommandBlock(block);
      SetTextResult(sPlainText, signed_data);
      SetTextResult(sSignature, FieldText(output.signature));
      SetCodeResult(nRet, kResultOk);
    });
  }

  HRESULT CertImport(VARIANT* sErrMsg, VARIANT* nRet) override {
    return Run({sErrMsg}, nRet, [&] { SetCodeResult(nRet, AdminCertImport()); });
  }

  HRESULT CertExport(VARIANT* sErrMsg, VARIANT* nRet) override {
    return Run({sErrMsg}, nRet, [&] { SetCodeResult(nRet, AdminCertExport()); });
  }

  HRESULT ChangePasswd(VARIANT* sErrMsg, VARIANT* nRet) override {
    return Run({sErrMsg}, nRet, [&] { Report(nRet, sErrMsg, AdminChangePasswd()); });
  }

  HRESULT CertQuery(VARIANT* sErrMsg, VARIANT* nRet) override {
    return Run({sErrMsg}, nRet, [&] { Report(nRet, sErrMsg, AdminCertQuery()); });
  }

  HRESULT Test() override {
    return Run({}, nullptr, [] {});
  }

  HRESULT GetUsersString(VARIANT* sResult, VARIANT* nRet) override {
    return Run({sResult}, nRet, [&] {
      StringList names;
      const AdminResult listed = GetUserNames(&names);
      if (listed.code != kResultOk) {
        Report(nRet, sResult, listed);
        return;
      }
      std::string joined;
      for (int i = 0; i < names.GetCount(); ++i) {
        if (i > 0) {
          joined += "|";
        }
        joined += names.GetAt(i);
      }
      SetTextResult(sResult, joined);
      SetCodeResult(nRet, kResultOk);
    });
  }

  HRESULT DeleteUser(VARIANT* sErrMsg, VARIANT* nRet) override {
    return Run({sErrMsg}, nRet, [&] {
      std::string name;
      std::string message;
      if (GetCurrentUserName(&name, &message) != 0) {
        Report(nRet, sErrMsg, {-1, message});
        return;
      }
      DeleteUserInput input{};
      CopyTextField(input.user_name, name);
      PlainOutput output{};
      DispatchCommand(IdentityService(), CMD_USER_MANAGE, kCmdDeleteUser, &input, &output);
      ReportCommand(nRet, sErrMsg, output.code, FieldText(output.message));
    });
  }

  HRESULT PrepairForEntry(VARIANT* url, VARIANT* nRet) override {
    return Run({}, nRet, [&] {
      const std::string text = url != nullptr ? plat::ReadGbk(*url) : "";
      SetCodeResult(nRet, RefreshIEForEntry(text));
    });
  }

  HRESULT GetUserID(VARIANT* sUserID, VARIANT* sErrMsg, VARIANT* nRet) override {
    return Run({sUserID, sErrMsg}, nRet, [&] {
      GetCurrentUserOutput output{};
      DispatchCommand(IdentityService(), CMD_USER_MANAGE, kCmdGetCurrentUser, nullptr, &output);
      if (output.code != kResultOk) {
        Report(nRet, sErrMsg, {-1, std::string(kNoUserInfoText)});
        return;
      }
      SetTextResult(sUserID,
                    FieldText(output.user.user_name) + "/" + FieldText(output.user.user_id));
      SetCodeResult(nRet, kResultOk);
    });
  }

 private:
  // The command's code, and its message when the code is not 0.
  static void ReportCommand(VARIANT* nRet, VARIANT* sErrMsg, int code,
                            const std::string& message) {
    SetCodeResult(nRet, code);
    if (code != kResultOk) {
      SetTextResult(sErrMsg, message);
    }
  }

  // The shape every method shares: the site check, the up-front typing of the texts and of
  // nRet, then the work. Nothing thrown leaves a method: it becomes -112 in nRet.
  template <typename Work>
  HRESULT Run(std::initializer_list<VARIANT*> texts, VARIANT* nRet, Work work) {
    const HRESULT access = m_site.CheckAccess();
    if (plat::FAILED(access)) {
      return access;
    }
    try {
      for (VARIANT* text : texts) {
        TypeTextResult(text);
      }
      TypeCodeResult(nRet);
      work();
    } catch (...) {
      SetCodeResult(nRet, kResultUnexpectedException);
    }
    return plat::S_OK;
  }

  control_module::SiteLock m_site;
  bool m_owns_state = false;
};

}  // namespace

HRESULT CreateCertAdmin(plat::IUnknown* outer, plat::REFIID iid, void** object) {
  if (outer != nullptr) {
    return plat::CLASS_E_NOAGGREGATION;
  }
  return plat::ComObject<CertAdmin>::Create(&control_module::Module().lock(), iid, object);
}

}  // namespace vexa
