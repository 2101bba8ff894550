// ICertAdmin, the dispatch interface through which every caller reaches the identity service,
// and the COM identity of its class CertAdmin. The hub's forwarder, the marshaller and pages
// all rely on the DISPIDs and parameter directions fixed here; every parameter is a VARIANT*,
// and every method returns S_OK, with its 16-bit result in nRet.
#pragma once

#include "platform/com/dispatch_impl.h"
#include "platform/com/guid.h"
#include "platform/com/type_library.h"

namespace vexa {

inline constexpr plat::CLSID CLSID_CertAdmin =
    plat::GuidLiteral("{A1B311EC-0F6B-48EC-816D-105088A17D9B}");
inline constexpr plat::IID IID_ICertAdmin =
    plat::GuidLiteral("{C314F0A9-CAA9-4329-9F38-C382DA32B827}");
inline constexpr plat::GUID LIBID_VEXALib =
    plat::GuidLiteral("{ABA52F06-B32D-4809-AB12-EB0BBF3C87CD}");
inline constexpr char kCertAdminProgId[] = "VEXA.CertAdmin.1";
inline constexpr char kCertAdminVersionIndependentProgId[] = "VEXA.CertAdmin";
inline constexpr char kCertAdminDescription[] = "CertAdmin Class";
inline constexpr int kCertAdminScriptResource = 103;

// DISPIDs 1 to 15 in vtable order after the seven IDispatch slots.
class ICertAdmin : public plat::IDispatch {
 public:
  using VARIANT = plat::VARIANT;
  virtual plat::HRESULT VEXAInitialize(VARIANT* sErrMsg, VARIANT* nRet) = 0;
  virtual plat::HRESULT VEXAUninitialize(VARIANT* sErrMsg, VARIANT* nRet) = 0;
  virtual plat::HRESULT Login(VARIANT* sName, VARIANT* sErrMsg, VARIANT* nRet) = 0;
  virtual plat::HRESULT Logout() = 0;
  virtual plat::HRESULT CreateLoginUserInfo(VARIANT* sPlainText, VARIANT* sSignature,
                                            VARIANT* sCert, VARIANT* sErrMsg, VARIANT* nRet) = 0;
  virtual plat::HRESULT Signature(VARIANT* sPlainText, VARIANT* sSignature, VARIANT* sErrMsg,
                                  VARIANT* nRet) = 0;
  virtual plat::HRESULT CertImport(VARIANT* sErrMsg, VARIANT* nRet) = 0;
  virtual plat::HRESULT CertExport(VARIANT* sErrMsg, VARIANT* nRet) = 0;
  virtual plat::HRESULT ChangePasswd(VARIANT* sErrMsg, VARIANT* nRet) = 0;
  virtual plat::HRESULT CertQuery(VARIANT* sErrMsg, VARIANT* nRet) = 0;
  virtual plat::HRESULT Test() = 0;
  virtual plat::HRESULT GetUsersString(VARIANT* sResult, VARIANT* nRet) = 0;
  virtual plat::HRESULT DeleteUser(VARIANT* sErrMsg, VARIANT* nRet) = 0;
  virtual plat::HRESULT PrepairForEntry(VARIANT* url, VARIANT* nRet) = 0;
  virtual plat::HRESULT GetUserID(VARIANT* sUserID, VARIANT* sErrMsg, VARIANT* nRet) = 0;
};

// The description of ICertAdmin (also put in the process's table of known descriptions).
const plat::TypeDescription& CertAdminDescription();
// The description with the invokers of ICertAdmin's methods, for DispatchImpl<ICertAdmin>.
const plat::DispatchTable& CertAdminDispatchTable();
// VEXALib 1.0 with ICertAdmin, for type-library registration.
plat::TypeLibraryDescription VexaTypeLibrary();

}  // namespace vexa
