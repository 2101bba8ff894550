// The forwarding rule: with no CertAdmin a method answers S_FALSE (nRet VT_I2 -1 where it has
// one); otherwise the caller's VARIANT pointers go unchanged to the same-named ICertAdmin method
// and the answer is S_OK whatever that call returned, since results travel in the VARIANTs.
#include "hub/vexa.h"

#include "hub/kestrin_class_factory.h"
#include "interfaces/kestrin_interfaces.h"

namespace kestrin {
namespace {

using plat::HRESULT;
using plat::S_FALSE;
using plat::S_OK;
using plat::VARIANT;
using vexa::ICertAdmin;

// Clears an out-parameter, then stores a 16-bit code.
void SetCode(VARIANT* code, plat::SHORT value) {
  if (code == nullptr) {
    return;
  }
  plat::VariantClear(code);
  code->vt = plat::VT_I2;
  code->iVal = value;
}

bool IsCodeZero(const VARIANT* code) {
  return code != nullptr && code->vt == plat::VT_I2 && code->iVal == 0;
}

class CVexa : public plat::DispatchImpl<IVexa> {
 public:
  CVexa(CExeModule& module, VexaShared& shared)
      : plat::DispatchImpl<IVexa>(VexaDispatchTable()),
        m_module(module),
        m_shared(shared),
        m_era(module.Lock()) {}
  ~CVexa() override { m_module.Unlock(m_era); }

  HRESULT QueryInterface(plat::REFIID iid, void** object) override {
    const plat::InterfaceEntry entries[] = {{&plat::IID_IUnknown, this},
                                            {&plat::IID_IDispatch, this},
                                            {&IID_IVexa, this}};
    return plat::QueryInterfaceFromTable(entries, 3, iid, object);
  }

  HRESULT PrepairForEntry(VARIANT* url, VARIANT* nRet) override {
    return Forward(nRet, [&](ICertAdmin* admin) { admin->PrepairForEntry(url, nRet); });
  }
  HRESULT DeleteUser(VARIANT* sErrMsg, VARIANT* nRet) override {
    return Forward(nRet, [&](ICertAdmin* admin) { admin->DeleteUser(sErrMsg, nRet); });
  }
  HRESULT GetUsersString(VARIANT* sResult, VARIANT* nRet) override {
    return Forward(nRet, [&](ICertAdmin* admin) { admin->GetUsersString(sResult, nRet); });
  }
  HRESULT Test() override {
    return Forward(nullptr, [&](ICertAdmin* admin) { admin->Test(); });
  }
  HRESULT CertQuery(VARIANT* sErrMsg, VARIANT* nRet) override {
    return Forward(nRet, [&](ICertAdmin* admin) { admin->CertQuery(sErrMsg, nRet); });
  }
  HRESULT ChangePasswd(VARIANT* sErrMsg, VARIANT* nRet) override {
    return Forward(nRet, [&](ICertAdmin* admin) { admin->ChangePasswd(sErrMsg, nRet); });
  }
  HRESULT CertExport(VARIANT* sErrMsg, VARIANT* nRet) override {
    return Forward(nRet, [&](ICertAdmin* admin) { admin->CertExport(sErrMsg, nRet); });
  }
  HRESULT CertImport(VARIANT* sErrMsg, VARIANT* nRet) override {
    return Forward(nRet, [&](ICertAdmin* admin) { admin->CertImport(sErrMsg, nRet); });
  }
  HRESULT Signature(VARIANT* sPlainText, VARIANT* sSignature, VARIANT* sErrMsg,
                    VARIANT* nRet) override {
    return Forward(nRet, [&](ICertAdmin* admin) {
      admin->Signature(sPlainText, sSignature, sErrMsg, nRet);
    });
  }
  HRESULT CreateLoginUserInfo(VARIANT* sPlainText, VARIANT* sSignature, VARIANT* sCert,
                              VARIANT* sErrMsg, VARIANT* nRet) override {
    return Forward(nRet, [&](ICertAdmin* admin) {
      admin->CreateLoginUserInfo(sPlainText, sSignature, sCert, sErrMsg, nRet);
    });
  }
  HRESULT Logout() override {
    return Forward(nullptr, [&](ICertAdmin* admin) { admin->Logout(); });
  }
  HRESULT Login(VARIANT* sName, VARIANT* sErrMsg, VARIANT* nRet) override {
    return Forward(nRet, [&](ICertAdmin* admin) { admin->Login(sName, sErrMsg, nRet); });
  }
  HRESULT GetUserID(VARIANT* sUserID, VARIANT* sErrMsg, VARIANT* nRet) override {
    return Forward(nRet, [&](ICertAdmin* admin) { admin->GetUserID(sUserID, sErrMsg, nRet); });
  }

  HRESULT VEXAUninitialize(VARIANT* sErrMsg, VARIANT* nRet) override {
    return Forward(nRet, [&](ICertAdmin* admin) {
      m_shared.m_nInitCount = 0;
      admin->VEXAUninitialize(sErrMsg, nRet);
    });
  }

  // Only an initialisation the identity service reported as done (S_OK, nRet VT_I2 0) is
  // counted: after a failed one, the next call reaches the service again instead of being told
  // that all is well while nothing is initialised.
  HRESULT VEXAInitialize(VARIANT* sErrMsg, VARIANT* nRet) override {
    return Forward(nRet, [&](ICertAdmin* admin) {
      if (m_shared.m_nInitCount > 0) {
        SetCode(nRet, 0);
        return;
      }
      if (admin->VEXAInitialize(sErrMsg, nRet) == S_OK && IsCodeZero(nRet)) {
        m_shared.m_nInitCount = 1;
      }
    });
  }

  // Defines no function: the channel control handles its own ids before it calls here.
  HRESULT InvokeFunc(VARIANT* iFuncID, VARIANT*, VARIANT* strRet, VARIANT*, VARIANT*) override {
    if (iFuncID != nullptr) {
      (void)plat::ReadI2(*iFuncID);
    }
    if (strRet != nullptr) {
      plat::VariantClear(strRet);
      strRet->vt = plat::VT_BSTR;
      strRet->bstrVal = nullptr;
    }
    return S_OK;
  }

 private:
  template <typename Call>
  HRESULT Forward(VARIANT* nRet, Call call) {
    if (!m_shared.m_pCertAdmin) {
      SetCode(nRet, -1);
      return S_FALSE;
    }
    call(m_shared.m_pCertAdmin.get());
    return S_OK;
  }

  CExeModule& m_module;
  VexaShared& m_shared;
  const LockEra m_era;
};

}  // namespace

HRESULT CreateVexa(CExeModule& module, VexaShared& shared, plat::IUnknown* outer,
                   plat::REFIID iid, void** object) {
  return CreateHubObject<CVexa>(outer, iid, object, module, shared);
}

}  // namespace kestrin
