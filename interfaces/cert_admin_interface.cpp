// The table of ICertAdmin. An [in] text is declared as an [in] VARIANT* because the methods
// take every parameter by pointer; the marshaller copies it to the server only.
#include "interfaces/cert_admin_interface.h"

namespace vexa {

using plat::In;
using plat::InOut;
using plat::Invoker;
using plat::Out;
using plat::Retval;
using plat::VT_BYREF;
using plat::VT_VARIANT;

const plat::TypeDescription& CertAdminDescription() { return CertAdminDispatchTable().description; }

const plat::DispatchTable& CertAdminDispatchTable() {
  static const plat::DispatchTable table = [] {
    constexpr plat::VARTYPE kReference = VT_VARIANT | VT_BYREF;
    plat::DispatchTable built = plat::BindDispatchTable(
        plat::TypeDescriptionBuilder(IID_ICertAdmin, "ICertAdmin")
            .Method(1, "VEXAInitialize", {Out("sErrMsg"), Retval("nRet")})
            .Method(2, "VEXAUninitialize", {Out("sErrMsg"), Retval("nRet")})
            .Method(3, "Login", {In("sName", kReference), Out("sErrMsg"), Retval("nRet")})
            .Method(4, "Logout")
            .Method(5, "CreateLoginUserInfo",
                    {Out("sPlainText"), Out("sSignature"), Out("sCert"), Out("sErrMsg"),
                     Retval("nRet")})
            .Method(6, "Signature",
                    {InOut("sPlainText"), Out("sSignature"), Out("sErrMsg"), Retval("nRet")})
            .Method(7, "CertImport", {Out("sErrMsg"), Retval("nRet")})
            .Method(8, "CertExport", {Out("sErrMsg"), Retval("nRet")})
            .Method(9, "ChangePasswd", {Out("sErrMsg"), Retval("nRet")})
            .Method(10, "CertQuery", {Out("sErrMsg"), Retval("nRet")})
            .Method(11, "Test")
            .Method(12, "GetUsersString", {Out("sResult"), Retval("nRet")})
            .Method(13, "DeleteUser", {Out("sErrMsg"), Retval("nRet")})
            .Method(14, "PrepairForEntry", {In("url", kReference), Retval("nRet")})
            .Method(15, "GetUserID", {Out("sUserID"), Out("sErrMsg"), Retval("nRet")})
            .Build(),
        {Invoker<&ICertAdmin::VEXAInitialize>(), Invoker<&ICertAdmin::VEXAUninitialize>(),
         Invoker<&ICertAdmin::Login>(), Invoker<&ICertAdmin::Logout>(),
         Invoker<&ICertAdmin::CreateLoginUserInfo>(), Invoker<&ICertAdmin::Signature>(),
         Invoker<&ICertAdmin::CertImport>(), Invoker<&ICertAdmin::CertExport>(),
         Invoker<&ICertAdmin::ChangePasswd>(), Invoker<&ICertAdmin::CertQuery>(),
         Invoker<&ICertAdmin::Test>(), Invoker<&ICertAdmin::GetUsersString>(),
         Invoker<&ICertAdmin::DeleteUser>(), Invoker<&ICertAdmin::PrepairForEntry>(),
         Invoker<&ICertAdmin::GetUserID>()});
    plat::RegisterTypeDescription(built.description);
    return built;
  }();
  return table;
}

plat::TypeLibraryDescription VexaTypeLibrary() {
  plat::TypeLibraryDescription library;
  library.libid = LIBID_VEXALib;
  library.name = "VEXALib";
  library.help_string = "VEXA 1.0 Type Library";
  library.major = 1;
  library.minor = 0;
  library.interfaces.push_back(CertAdminDescription());
  return library;
}

}  // namespace vexa
