// IChunnel, the dispatch interface through which portal pages reach the identity service, the
// messaging client and local programs, and the COM identity of its class Chunnel. Pages and the
// page host rely on the DISPIDs and parameter directions fixed here.
#pragma once

#include "platform/com/dispatch_impl.h"
#include "platform/com/guid.h"
#include "platform/com/type_library.h"

namespace vexaclient {

inline constexpr plat::CLSID CLSID_Chunnel =
    plat::GuidLiteral("{B433E821-A29D-4FEB-A575-CB44A80E6653}");
inline constexpr plat::IID IID_IChunnel =
    plat::GuidLiteral("{543390E9-2B0A-4836-901C-51603DFC1395}");
inline constexpr plat::GUID LIBID_VEXACLIENTLib =
    plat::GuidLiteral("{FEEB88BE-F820-4A06-9C5E-83A79764762D}");
inline constexpr char kChunnelProgId[] = "VEXAClient.Chunnel.1";
inline constexpr char kChunnelVersionIndependentProgId[] = "VEXAClient.Chunnel";
inline constexpr int kChunnelScriptResource = 103;

// DISPIDs 1 to 18 in vtable order after the seven IDispatch slots. Every parameter but
// Xol_Test's is a VARIANT*; texts travel as VT_BSTR and result codes as VT_I2. SendIMMsg's
// parameters carry no direction in the type library, though the method writes the last two.
class IChunnel : public plat::IDispatch {
 public:
  using VARIANT = plat::VARIANT;
  virtual plat::HRESULT Xol_Test(plat::BSTR* pbstr) = 0;
  virtual plat::HRESULT VEXAInitialize(VARIANT* sErrMsg, VARIANT* nRet) = 0;
  virtual plat::HRESULT VEXAUninitialize(VARIANT* sErrMsg, VARIANT* nRet) = 0;
  virtual plat::HRESULT CertExport(VARIANT* sErrMsg, VARIANT* nRet) = 0;
  virtual plat::HRESULT CertImport(VARIANT* sErrMsg, VARIANT* nRet) = 0;
  virtual plat::HRESULT CertQuery(VARIANT* sErrMsg, VARIANT* nRet) = 0;
  virtual plat::HRESULT ChangePasswd(VARIANT* sErrMsg, VARIANT* nRet) = 0;
  virtual plat::HRESULT CreateLoginUserInfo(VARIANT* sPlainText, VARIANT* sSignature,
                                            VARIANT* sCert, VARIANT* sErrMsg, VARIANT* nRet) = 0;
  virtual plat::HRESULT DeleteUser(VARIANT* sErrMsg, VARIANT* nRet) = 0;
  virtual plat::HRESULT GetUsersString(VARIANT* sResult, VARIANT* nRet) = 0;
  virtual plat::HRESULT Login(VARIANT* sName, VARIANT* sErrMsg, VARIANT* nRet) = 0;
  virtual plat::HRESULT Logout() = 0;
  virtual plat::HRESULT PrepairForEntry(VARIANT* url, VARIANT* nRet) = 0;
  virtual plat::HRESULT Signature(VARIANT* sPlainText, VARIANT* sSignature, VARIANT* sErrMsg,
                                  VARIANT* nRet) = 0;
  virtual plat::HRESULT LoginIM(VARIANT* sServer, VARIANT* sErrMsg, VARIANT* nRet) = 0;
  virtual plat::HRESULT SetCookie(VARIANT* sServer, VARIANT* sCookieName, VARIANT* sCookieValue,
                                  VARIANT* sErrMsg, VARIANT* nRet) = 0;
  virtual plat::HRESULT InvokeFunc(VARIANT* iFuncID, VARIANT* strPara, VARIANT* strRet,
                                   VARIANT* strErrMsg, VARIANT* iRet) = 0;
  virtual plat::HRESULT SendIMMsg(VARIANT* sUser, VARIANT* sErrMsg, VARIANT* nRet) = 0;
};

// The description of IChunnel with the invokers of its methods (also put in the process's table
// of known descriptions).
const plat::DispatchTable& ChunnelDispatchTable();
// VEXACLIENTLib 1.0 with IChunnel, for type-library registration.
plat::TypeLibraryDescription ChunnelTypeLibrary();

}  // namespace vexaclient
