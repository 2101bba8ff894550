// The COM identity of Kestrin.exe: its two classes, their dual interfaces IVexa and
// IJabberMainDll with the DISPIDs and parameter directions clients rely on, the AppID and the
// KESTRINLib type library. Clients call across processes, so the tables here also drive the
// marshaller on both ends.
#pragma once

#include "platform/com/dispatch_impl.h"
#include "platform/com/guid.h"
#include "platform/com/type_library.h"

namespace kestrin {

inline constexpr plat::CLSID CLSID_Vexa = plat::GuidLiteral("{5934D036-B70B-4DE4-8096-2CFDCB195F43}");
inline constexpr plat::IID IID_IVexa = plat::GuidLiteral("{4CA01AED-6219-4E48-B40E-9C9F3C110AD3}");
inline constexpr plat::CLSID CLSID_JabberMainDll =
    plat::GuidLiteral("{762E57E6-D46F-4566-984C-1F188657AC28}");
inline constexpr plat::IID IID_IJabberMainDll =
    plat::GuidLiteral("{5A47E56F-8430-47F4-8FB7-76A3424A9C17}");
inline constexpr plat::GUID APPID_Kestrin = plat::GuidLiteral("{2846EBA5-FC7A-4C74-9348-66F68AF060FE}");
inline constexpr plat::GUID LIBID_KESTRINLib =
    plat::GuidLiteral("{30542F13-5056-4943-B787-37E972377ADF}");

// Every parameter is a VARIANT*; nRet is a plain [out] (not the call's result), and
// VEXAInitialize's sErrMsg is [in,out]. DISPIDs 1 to 16 in vtable order.
class IVexa : public plat::IDispatch {
 public:
  using VARIANT = plat::VARIANT;
  virtual plat::HRESULT PrepairForEntry(VARIANT* url, VARIANT* nRet) = 0;
  virtual plat::HRESULT DeleteUser(VARIANT* sErrMsg, VARIANT* nRet) = 0;
  virtual plat::HRESULT GetUsersString(VARIANT* sResult, VARIANT* nRet) = 0;
  virtual plat::HRESULT Test() = 0;
  virtual plat::HRESULT CertQuery(VARIANT* sErrMsg, VARIANT* nRet) = 0;
  virtual plat::HRESULT ChangePasswd(VARIANT* sErrMsg, VARIANT* nRet) = 0;
  virtual plat::HRESULT CertExport(VARIANT* sErrMsg, VARIANT* nRet) = 0;
  virtual plat::HRESULT CertImport(VARIANT* sErrMsg, VARIANT* nRet) = 0;
  virtual plat::HRESULT Signature(VARIANT* sPlainText, VARIANT* sSignature, VARIANT* sErrMsg,
                                  VARIANT* nRet) = 0;
  virtual plat::HRESULT CreateLoginUserInfo(VARIANT* sPlainText, VARIANT* sSignature,
                                            VARIANT* sCert, VARIANT* sErrMsg, VARIANT* nRet) = 0;
  virtual plat::HRESULT Logout() = 0;
  virtual plat::HRESULT Login(VARIANT* sName, VARIANT* sErrMsg, VARIANT* nRet) = 0;
  virtual plat::HRESULT VEXAUninitialize(VARIANT* sErrMsg, VARIANT* nRet) = 0;
  virtual plat::HRESULT VEXAInitialize(VARIANT* sErrMsg, VARIANT* nRet) = 0;
  virtual plat::HRESULT GetUserID(VARIANT* sUserID, VARIANT* sErrMsg, VARIANT* nRet) = 0;
  virtual plat::HRESULT InvokeFunc(VARIANT* iFuncID, VARIANT* strPara, VARIANT* strRet,
                                   VARIANT* strErrMsg, VARIANT* iRet) = 0;
};

// Texts are [in] BSTRs that stay the caller's; every method returns S_OK or S_FALSE.
class IJabberMainDll : public plat::IDispatch {
 public:
  using BSTR = plat::BSTR;
  virtual plat::HRESULT LoadJabberMainDll() = 0;
  virtual plat::HRESULT Logout() = 0;
  virtual plat::HRESULT InitInstance() = 0;
  virtual plat::HRESULT ExitKestrin() = 0;
  virtual plat::HRESULT SetUserInfo(BSTR bstrUserName, BSTR bstrPassword, BSTR bstrServer,
                                    BSTR bstrUserNickName) = 0;
  virtual plat::HRESULT Login(BSTR bstrUserName, BSTR bstrPassword, BSTR bstrServer,
                              BSTR bstrUserNickName) = 0;
  virtual plat::HRESULT InitAndAutoLogin(BSTR bstrUserName, BSTR bstrPassword, BSTR bstrServer,
                                         BSTR bstrUserNickName) = 0;
  virtual plat::HRESULT SetParameters(BSTR strAddrServerURL, BSTR strPort, BSTR strHttpSSL,
                                      BSTR strCookieName, BSTR strCookieValue) = 0;
  virtual plat::HRESULT SendMsg(BSTR bstrUser) = 0;
};

// The tables (both also put in the process's table of known descriptions).
const plat::DispatchTable& VexaDispatchTable();
const plat::DispatchTable& JabberMainDllDispatchTable();
// KESTRINLib 1.0 with both interfaces.
plat::TypeLibraryDescription KestrinTypeLibrary();

}  // namespace kestrin
