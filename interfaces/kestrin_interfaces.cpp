// The tables of IVexa and IJabberMainDll. An [in] VARIANT* is declared [in] by reference, so
// the marshaller copies it to the server only.
#include "interfaces/kestrin_interfaces.h"

namespace kestrin {

using plat::In;
using plat::InOut;
using plat::Invoker;
using plat::Out;
using plat::Retval;

namespace {

constexpr plat::VARTYPE kReference = plat::VT_VARIANT | plat::VT_BYREF;

}  // namespace

const plat::DispatchTable& VexaDispatchTable() {
  static const plat::DispatchTable table = [] {
    plat::DispatchTable built = plat::BindDispatchTable(
        plat::TypeDescriptionBuilder(IID_IVexa, "IVexa")
            .Method(1, "PrepairForEntry", {In("url", kReference), Out("nRet")})
            .Method(2, "DeleteUser", {Out("sErrMsg"), Out("nRet")})
            .Method(3, "GetUsersString", {Out("sResult"), Out("nRet")})
            .Method(4, "Test")
            .Method(5, "CertQuery", {Out("sErrMsg"), Out("nRet")})
            .Method(6, "ChangePasswd", {Out("sErrMsg"), Out("nRet")})
            .Method(7, "CertExport", {Out("sErrMsg"), Out("nRet")})
            .Method(8, "CertImport", {Out("sErrMsg"), Out("nRet")})
            .Method(9, "Signature",
                    {InOut("sPlainText"), Out("sSignature"), Out("sErrMsg"), Out("nRet")})
            .Method(10, "CreateLoginUserInfo",
                    {Out("sPlainText"), Out("sSignature"), Out("sCert"), Out("sErrMsg"),
                     Out("nRet")})
            .Method(11, "Logout")
            .Method(12, "Login", {In("sName", kReference), Out("sErrMsg"), Out("nRet")})
            .Method(13, "VEXAUninitialize", {Out("sErrMsg"), Out("nRet")})
            .Method(14, "VEXAInitialize", {InOut("sErrMsg"), Out("nRet")})
            .Method(15, "GetUserID", {Out("sUserID"), Out("sErrMsg"), Out("nRet")})
            .Method(16, "InvokeFunc",
                    {In("iFuncID", kReference), In("strPara", kReference), Out("strRet"),
                     Out("strErrMsg"), Retval("iRet")})
            .Build(),
        {Invoker<&IVexa::PrepairForEntry>(), Invoker<&IVexa::DeleteUser>(),
         Invoker<&IVexa::GetUsersString>(), Invoker<&IVexa::Test>(),
         Invoker<&IVexa::CertQuery>(), Invoker<&IVexa::ChangePasswd>(),
         Invoker<&IVexa::CertExport>(), Invoker<&IVexa::CertImport>(),
         Invoker<&IVexa::Signature>(), Invoker<&IVexa::CreateLoginUserInfo>(),
         Invoker<&IVexa::Logout>(), Invoker<&IVexa::Login>(),
         Invoker<&IVexa::VEXAUninitialize>(), Invoker<&IVexa::VEXAInitialize>(),
         Invoker<&IVexa::GetUserID>(), Invoker<&IVexa::InvokeFunc>()});
    plat::RegisterTypeDescription(built.description);
    return built;
  }();
  return table;
}

const plat::DispatchTable& JabberMainDllDispatchTable() {
  static const plat::DispatchTable table = [] {
    const plat::VARTYPE text = plat::VT_BSTR;
    plat::DispatchTable built = plat::BindDispatchTable(
        plat::TypeDescriptionBuilder(IID_IJabberMainDll, "IJabberMainDll")
            .Method(1, "LoadJabberMainDll")
            .Method(2, "Logout")
            .Method(3, "InitInstance")
            .Method(4, "ExitKestrin")
            .Method(5, "SetUserInfo",
                    {In("bstrUserName", text), In("bstrPassword", text), In("bstrServer", text),
                     In("bstrUserNickName", text)})
            .Method(6, "Login",
                    {In("bstrUserName", text), In("bstrPassword", text), In("bstrServer", text),
                     In("bstrUserNickName", text)})
            .Method(7, "InitAndAutoLogin",
                    {In("bstrUserName", text), In("bstrPassword", text), In("bstrServer", text),
                     In("bstrUserNickName", text)})
            .Method(8, "SetParameters",
                    {In("strAddrServerURL", text), In("strPort", text), In("strHttpSSL", text),
                     In("strCookieName", text), In("strCookieValue", text)})
            .Method(9, "SendMsg", {In("bstrUser", text)})
            .Build(),
        {Invoker<&IJabberMainDll::LoadJabberMainDll>(), Invoker<&IJabberMainDll::Logout>(),
         Invoker<&IJabberMainDll::InitInstance>(), Invoker<&IJabberMainDll::ExitKestrin>(),
         Invoker<&IJabberMainDll::SetUserInfo>(), Invoker<&IJabberMainDll::Login>(),
         Invoker<&IJabberMainDll::InitAndAutoLogin>(), Invoker<&IJabberMainDll::SetParameters>(),
         Invoker<&IJabberMainDll::SendMsg>()});
    plat::RegisterTypeDescription(built.description);
    return built;
  }();
  return table;
}

plat::TypeLibraryDescription KestrinTypeLibrary() {
  plat::TypeLibraryDescription library;
  library.libid = LIBID_KESTRINLib;
  library.name = "KESTRINLib";
  library.help_string = "Kestrin 1.0 Type Library";
  library.major = 1;
  library.minor = 0;
  library.interfaces.push_back(JabberMainDllDispatchTable().description);
  library.interfaces.push_back(VexaDispatchTable().description);
  return library;
}

}  // namespace kestrin
