// The tables of IVexa and IJabberMainDll. An [in] VARIANT* is declared [in] by reference, so
// the marshaller copies it to the server only.
#include "interfaces/kestrin_interfaces.h"

#include "platform/com/interface_table.h"

namespace kestrin {

using plat::In;
using plat::InOut;
using plat::Out;
using plat::Retval;

namespace {

// The type of IVexa's [in] VARIANT* parameters.
constexpr plat::VARTYPE kReference = plat::VT_VARIANT | plat::VT_BYREF;

}  // namespace

const plat::DispatchTable& VexaDispatchTable() {
  // Built once on first call, then shared.
  static const plat::DispatchTable table = [] {
    // IVexa's DISPIDs run opposite to ICertAdmin's (PrepairForEntry 1 there is 14 in ICertAdmin,
    // VEXAInitialize 14 is 1), with GetUserID 15 in both; a call cannot be passed between the two
    // by number.
    return plat::InterfaceTable<IVexa>(IID_IVexa, "IVexa")
        .Method<&IVexa::PrepairForEntry>(1, "PrepairForEntry", In<kReference>("url"),
                                         Out("nRet"))
        .Method<&IVexa::DeleteUser>(2, "DeleteUser", Out("sErrMsg"), Out("nRet"))
        .Method<&IVexa::GetUsersString>(3, "GetUsersString", Out("sResult"), Out("nRet"))
        .Method<&IVexa::Test>(4, "Test")
        .Method<&IVexa::CertQuery>(5, "CertQuery", Out("sErrMsg"), Out("nRet"))
        .Method<&IVexa::ChangePasswd>(6, "ChangePasswd", Out("sErrMsg"), Out("nRet"))
        .Method<&IVexa::CertExport>(7, "CertExport", Out("sErrMsg"), Out("nRet"))
        .Method<&IVexa::CertImport>(8, "CertImport", Out("sErrMsg"), Out("nRet"))
        .Method<&IVexa::Signature>(9, "Signature", InOut("sPlainText"), Out("sSignature"),
                                   Out("sErrMsg"), Out("nRet"))
        .Method<&IVexa::CreateLoginUserInfo>(10, "CreateLoginUserInfo", Out("sPlainText"),
                                             Out("sSignature"), Out("sCert"), Out("sErrMsg"),
                                             Out("nRet"))
        .Method<&IVexa::Logout>(11, "Logout")
        .Method<&IVexa::Login>(12, "Login", In<kReference>("sName"), Out("sErrMsg"),
                               Out("nRet"))
        .Method<&IVexa::VEXAUninitialize>(13, "VEXAUninitialize", Out("sErrMsg"), Out("nRet"))
        .Method<&IVexa::VEXAInitialize>(14, "VEXAInitialize", InOut("sErrMsg"), Out("nRet"))
        .Method<&IVexa::GetUserID>(15, "GetUserID", Out("sUserID"), Out("sErrMsg"), Out("nRet"))
        .Method<&IVexa::InvokeFunc>(16, "InvokeFunc", In<kReference>("iFuncID"),
                                    In<kReference>("strPara"), Out("strRet"), Out("strErrMsg"),
                                    Retval("iRet"))
        .BuildAndRegister();
  }();
  return table;
}

const plat::DispatchTable& JabberMainDllDispatchTable() {
  static const plat::DispatchTable table = [] {
    // IJabberMainDll takes its texts as plain BSTR values, all In, with no out parameters or
    // result.
    constexpr plat::VARTYPE kText = plat::VT_BSTR;
    // DISPIDs 1 to 9 in this order; the four-text methods share one parameter order: name,
    // password, server, nickname.
    return plat::InterfaceTable<IJabberMainDll>(IID_IJabberMainDll, "IJabberMainDll")
        .Method<&IJabberMainDll::LoadJabberMainDll>(1, "LoadJabberMainDll")
        .Method<&IJabberMainDll::Logout>(2, "Logout")
        .Method<&IJabberMainDll::InitInstance>(3, "InitInstance")
        .Method<&IJabberMainDll::ExitKestrin>(4, "ExitKestrin")
        .Method<&IJabberMainDll::SetUserInfo>(
            5, "SetUserInfo", In<kText>("bstrUserName"), In<kText>("bstrPassword"),
            In<kText>("bstrServer"), In<kText>("bstrUserNickName"))
        .Method<&IJabberMainDll::Login>(6, "Login", In<kText>("bstrUserName"),
                                        In<kText>("bstrPassword"), In<kText>("bstrServer"),
                                        In<kText>("bstrUserNickName"))
        .Method<&IJabberMainDll::InitAndAutoLogin>(
            7, "InitAndAutoLogin", In<kText>("bstrUserName"), In<kText>("bstrPassword"),
            In<kText>("bstrServer"), In<kText>("bstrUserNickName"))
        .Method<&IJabberMainDll::SetParameters>(
            8, "SetParameters", In<kText>("strAddrServerURL"), In<kText>("strPort"),
            In<kText>("strHttpSSL"), In<kText>("strCookieName"), In<kText>("strCookieValue"))
        .Method<&IJabberMainDll::SendMsg>(9, "SendMsg", In<kText>("bstrUser"))
        .BuildAndRegister();
  }();
  return table;
}

// KESTRINLib 1.0; building it builds and registers both dispatch tables.
plat::TypeLibraryDescription KestrinTypeLibrary() {
  plat::TypeLibraryDescription library;
  library.libid = LIBID_KESTRINLib;
  library.name = "KESTRINLib";
  library.help_string = "Kestrin 1.0 Type Library";
  library.major = 1;
  library.minor = 0;
  // IJabberMainDll is listed before IVexa in the library.
  library.interfaces.push_back(JabberMainDllDispatchTable().description);
  library.interfaces.push_back(VexaDispatchTable().description);
  return library;
}

}  // namespace kestrin
