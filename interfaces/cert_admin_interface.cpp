// The table of ICertAdmin. An [in] text is declared as an [in] VARIANT* because the methods
// take every parameter by pointer; the marshaller copies it to the server only.
#include "interfaces/cert_admin_interface.h"

#include "platform/com/interface_table.h"

namespace vexa {

using plat::In;
using plat::InOut;
using plat::Out;
using plat::Retval;
using plat::VT_BYREF;
using plat::VT_VARIANT;

// Taken from the dispatch table, so asking for the description builds and registers the table
// first.
const plat::TypeDescription& CertAdminDescription() { return CertAdminDispatchTable().description; }

const plat::DispatchTable& CertAdminDispatchTable() {
  // The lambda runs once, on the first call; BuildAndRegister also enters the description in the
  // process's table of known descriptions.
  static const plat::DispatchTable table = [] {
    // In needs its type stated; every parameter of ICertAdmin ends up a VARIANT by reference, as
    // the test checks.
    constexpr plat::VARTYPE kReference = VT_VARIANT | VT_BYREF;
    // DISPIDs 1 to 15 follow ICertAdmin's slot order, and Retval marks nRet as the call's result;
    // pages and the marshaller depend on these numbers, names and directions, so any change to
    // them breaks those callers.
    return plat::InterfaceTable<ICertAdmin>(IID_ICertAdmin, "ICertAdmin")
        .Method<&ICertAdmin::VEXAInitialize>(1, "VEXAInitialize", Out("sErrMsg"),
                                             Retval("nRet"))
        .Method<&ICertAdmin::VEXAUninitialize>(2, "VEXAUninitialize", Out("sErrMsg"),
                                               Retval("nRet"))
        .Method<&ICertAdmin::Login>(3, "Login", In<kReference>("sName"), Out("sErrMsg"),
                                    Retval("nRet"))
        .Method<&ICertAdmin::Logout>(4, "Logout")
        .Method<&ICertAdmin::CreateLoginUserInfo>(5, "CreateLoginUserInfo", Out("sPlainText"),
                                                  Out("sSignature"), Out("sCert"),
                                                  Out("sErrMsg"), Retval("nRet"))
        .Method<&ICertAdmin::Signature>(6, "Signature", InOut("sPlainText"), Out("sSignature"),
                                        Out("sErrMsg"), Retval("nRet"))
        .Method<&ICertAdmin::CertImport>(7, "CertImport", Out("sErrMsg"), Retval("nRet"))
        .Method<&ICertAdmin::CertExport>(8, "CertExport", Out("sErrMsg"), Retval("nRet"))
        .Method<&ICertAdmin::ChangePasswd>(9, "ChangePasswd", Out("sErrMsg"), Retval("nRet"))
        .Method<&ICertAdmin::CertQuery>(10, "CertQuery", Out("sErrMsg"), Retval("nRet"))
        .Method<&ICertAdmin::Test>(11, "Test")
        .Method<&ICertAdmin::GetUsersString>(12, "GetUsersString", Out("sResult"),
                                             Retval("nRet"))
        .Method<&ICertAdmin::DeleteUser>(13, "DeleteUser", Out("sErrMsg"), Retval("nRet"))
        .Method<&ICertAdmin::PrepairForEntry>(14, "PrepairForEntry", In<kReference>("url"),
                                              Retval("nRet"))
        .Method<&ICertAdmin::GetUserID>(15, "GetUserID", Out("sUserID"), Out("sErrMsg"),
                                        Retval("nRet"))
        .BuildAndRegister();
  }();
  return table;
}

// VEXALib 1.0 holding only ICertAdmin; building it also builds the dispatch table through
// CertAdminDescription.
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
