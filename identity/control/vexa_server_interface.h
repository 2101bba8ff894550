// IVEXAServer, the automation interface of the stateless VEXAServer object that hosts outside
// the suite (a portal's server-side scripts) use to check what the identity control signed, and
// the COM identity of its class. Every parameter is passed by reference; a returned text replaces
// the BSTR the parameter points to (the old one is freed) and the caller frees the new one.
#pragma once

#include "platform/com/dispatch_impl.h"
#include "platform/com/guid.h"
#include "platform/com/type_library.h"

namespace vexa {

inline constexpr plat::CLSID CLSID_VEXAServer =
    plat::GuidLiteral("{FCAA0013-6DC2-4A0F-843B-D895616EA90B}");
inline constexpr plat::IID IID_IVEXAServer =
    plat::GuidLiteral("{E24A205F-767C-48C5-8AAB-16379A51F33C}");
inline constexpr char kVexaServerProgId[] = "VEXA.VEXAServer.1";
inline constexpr char kVexaServerVersionIndependentProgId[] = "VEXA.VEXAServer";
inline constexpr char kVexaServerDescription[] = "VEXAServer Class";
inline constexpr int kVexaServerScriptResource = 104;

// DISPIDs 1 to 4 in vtable order after the seven IDispatch slots. Every method answers S_OK and
// puts its result code in *piRet; texts are GBK inside, BSTR outside.
class IVEXAServer : public plat::IDispatch {
 public:
  using BSTR = plat::BSTR;
  using LONG = plat::LONG;
  // 1: 0 verified, -1 not verified (*pszMsg ""), -110/-111/-112 with the toolkit's text. *pszMsg
  // is replaced only when the code is not 0.
  virtual plat::HRESULT VerifySignature(BSTR* pszPlainText, BSTR* pszSignature,
                                        BSTR* pszBase64Cert, LONG* piRet, BSTR* pszMsg) = 0;
  // 2: *pbstr becomes "xol" when it is exactly "hello, c", else "ruk".
  virtual plat::HRESULT Xol_Test(BSTR* pbstr) = 0;
  // 3: the certificate of a backup file (Base64) opened with the login password; pszUserName is
  // not used. Code 0 replaces *pszBase64Cert only; any other code replaces *pszMsg only.
  virtual plat::HRESULT GetCertFromPKCS12(BSTR* pszPKCS12, BSTR* pszUserName, BSTR* pszPassword,
                                          BSTR* pszBase64Cert, LONG* piRet, BSTR* pszMsg) = 0;
  // 4: the user identifier the certificate names. Code 0 replaces *pszUserID only; any other
  // code (1 "证书中没有用户标识" when there is none) replaces *pszMsg only.
  virtual plat::HRESULT GetUserIDFromCert(BSTR* pszBase64Cert, BSTR* pszUserID, LONG* piRet,
                                          BSTR* pszMsg) = 0;
};

// The description with the invokers of IVEXAServer's methods (also put in the process's table
// of known descriptions).
const plat::DispatchTable& VexaServerDispatchTable();
// VEXALib 1.0 with ICertAdmin and IVEXAServer, for the library's registration.
plat::TypeLibraryDescription VexaLibraryWithServer();

}  // namespace vexa
