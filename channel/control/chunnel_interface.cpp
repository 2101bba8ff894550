// The table of IChunnel. An [in] text is declared as an [in] VARIANT* because the methods take
// every parameter by pointer.
#include "channel/control/chunnel_interface.h"

namespace vexaclient {

using plat::In;
using plat::InOut;
using plat::Invoker;
using plat::Out;
using plat::Retval;

const plat::DispatchTable& ChunnelDispatchTable() {
  static const plat::DispatchTable table = [] {
    constexpr plat::VARTYPE kReference = plat::VT_VARIANT | plat::VT_BYREF;
    plat::DispatchTable built = plat::BindDispatchTable(
        plat::TypeDescriptionBuilder(IID_IChunnel, "IChunnel")
            .Method(1, "Xol_Test", {In("pbstr", plat::VT_BSTR | plat::VT_BYREF)})
            .Method(2, "VEXAInitialize", {Out("sErrMsg"), Retval("nRet")})
            .Method(3, "VEXAUninitialize", {Out("sErrMsg"), Retval("nRet")})
            .Method(4, "CertExport", {Out("sErrMsg"), Retval("nRet")})
            .Method(5, "CertImport", {Out("sErrMsg"), Retval("nRet")})
            .Method(6, "CertQuery", {Out("sErrMsg"), Retval("nRet")})
            .Method(7, "ChangePasswd", {Out("sErrMsg"), Retval("nRet")})
            .Method(8, "CreateLoginUserInfo",
                    {Out("sPlainText"), Out("sSignature"), Out("sCert"), Out("sErrMsg"),
                     Retval("nRet")})
            .Method(9, "DeleteUser", {Out("sErrMsg"), Retval("nRet")})
            .Method(10, "GetUsersString", {Out("sResult"), Retval("nRet")})
            .Method(11, "Login", {In("sName", kReference), Out("sErrMsg"), Retval("nRet")})
            .Method(12, "Logout")
            .Method(13, "PrepairForEntry", {In("url", kReference), Retval("nRet")})
            .Method(14, "Signature",
                    {InOut("sPlainText"), Out("sSignature"), Out("sErrMsg"), Retval("nRet")})
            .Method(15, "LoginIM", {In("sServer", kReference), Out("sErrMsg"), Retval("nRet")})
            .Method(16, "SetCookie",
                    {In("sServer", kReference), In("sCookieName", kReference),
                     In("sCookieValue", kReference), Out("sErrMsg"), Retval("nRet")})
            .Method(17, "InvokeFunc",
                    {In("iFuncID", kReference), In("strPara", kReference), Out("strRet"),
                     Out("strErrMsg"), Retval("iRet")})
            .Method(18, "SendIMMsg",
                    {In("sUser", kReference), In("sErrMsg", kReference),
                     In("nRet", kReference)})
            .Build(),
        {Invoker<&IChunnel::Xol_Test>(), Invoker<&IChunnel::VEXAInitialize>(),
         Invoker<&IChunnel::VEXAUninitialize>(), Invoker<&IChunnel::CertExport>(),
         Invoker<&IChunnel::CertImport>(), Invoker<&IChunnel::CertQuery>(),
         Invoker<&IChunnel::ChangePasswd>(), Invoker<&IChunnel::CreateLoginUserInfo>(),
         Invoker<&IChunnel::DeleteUser>(), Invoker<&IChunnel::GetUsersString>(),
         Invoker<&IChunnel::Login>(), Invoker<&IChunnel::Logout>(),
         Invoker<&IChunnel::PrepairForEntry>(), Invoker<&IChunnel::Signature>(),
         Invoker<&IChunnel::LoginIM>(), Invoker<&IChunnel::SetCookie>(),
         Invoker<&IChunnel::InvokeFunc>(), Invoker<&IChunnel::SendIMMsg>()});
    plat::RegisterTypeDescription(built.description);
    return built;
  }();
  return table;
}

plat::TypeLibraryDescription ChunnelTypeLibrary() {
  plat::TypeLibraryDescription library;
  library.libid = LIBID_VEXACLIENTLib;
  library.name = "VEXACLIENTLib";
  library.help_string = "VEXAClient 1.0 Type Library";
  library.major = 1;
  library.minor = 0;
  library.interfaces.push_back(ChunnelDispatchTable().description);
  return library;
}

}  // namespace vexaclient
