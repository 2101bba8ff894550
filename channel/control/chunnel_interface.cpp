// The table of IChunnel. An [in] text is declared as an [in] VARIANT* because the methods take
// every parameter by pointer.
#include "channel/control/chunnel_interface.h"

#include "platform/com/interface_table.h"

namespace vexaclient {

using plat::In;
using plat::InOut;
using plat::Out;
using plat::Retval;

// Builds IChunnel's dispatch table once, on the first call, and registers it through
// BuildAndRegister. Every later call returns that same table. Both Chunnel's constructor and
// ChunnelTypeLibrary reach it through here.
const plat::DispatchTable& ChunnelDispatchTable() {
  // The lambda runs only when the function-local static is first initialised, so the table is
  // built and registered a single time in the process.
  static const plat::DispatchTable table = [] {
    // This type tag marks parameters that a page passes by reference to a variant. Xol_Test's BSTR
    // reference is the only input given another type.
    constexpr plat::VARTYPE kReference = plat::VT_VARIANT | plat::VT_BYREF;
    // Each Method entry binds a member pointer to its DISPID, name and parameter directions. The
    // chain follows IChunnel's vtable order, so a new method must be added both there and here
    // with the next number.
    return plat::InterfaceTable<IChunnel>(IID_IChunnel, "IChunnel")
        .Method<&IChunnel::Xol_Test>(1, "Xol_Test", In<plat::VT_BSTR | plat::VT_BYREF>("pbstr"))
        .Method<&IChunnel::VEXAInitialize>(2, "VEXAInitialize", Out("sErrMsg"), Retval("nRet"))
        .Method<&IChunnel::VEXAUninitialize>(3, "VEXAUninitialize", Out("sErrMsg"),
                                             Retval("nRet"))
        .Method<&IChunnel::CertExport>(4, "CertExport", Out("sErrMsg"), Retval("nRet"))
        .Method<&IChunnel::CertImport>(5, "CertImport", Out("sErrMsg"), Retval("nRet"))
        .Method<&IChunnel::CertQuery>(6, "CertQuery", Out("sErrMsg"), Retval("nRet"))
        .Method<&IChunnel::ChangePasswd>(7, "ChangePasswd", Out("sErrMsg"), Retval("nRet"))
        .Method<&IChunnel::CreateLoginUserInfo>(8, "CreateLoginUserInfo", Out("sPlainText"),
                                                Out("sSignature"), Out("sCert"), Out("sErrMsg"),
                                                Retval("nRet"))
        .Method<&IChunnel::DeleteUser>(9, "DeleteUser", Out("sErrMsg"), Retval("nRet"))
        .Method<&IChunnel::GetUsersString>(10, "GetUsersString", Out("sResult"), Retval("nRet"))
        .Method<&IChunnel::Login>(11, "Login", In<kReference>("sName"), Out("sErrMsg"),
                                  Retval("nRet"))
        .Method<&IChunnel::Logout>(12, "Logout")
        .Method<&IChunnel::PrepairForEntry>(13, "PrepairForEntry", In<kReference>("url"),
                                            Retval("nRet"))
        .Method<&IChunnel::Signature>(14, "Signature", InOut("sPlainText"), Out("sSignature"),
                                      Out("sErrMsg"), Retval("nRet"))
        .Method<&IChunnel::LoginIM>(15, "LoginIM", In<kReference>("sServer"), Out("sErrMsg"),
                                    Retval("nRet"))
        .Method<&IChunnel::SetCookie>(
            16, "SetCookie", In<kReference>("sServer"), In<kReference>("sCookieName"),
            In<kReference>("sCookieValue"), Out("sErrMsg"), Retval("nRet"))
        .Method<&IChunnel::InvokeFunc>(17, "InvokeFunc", In<kReference>("iFuncID"),
                                       In<kReference>("strPara"), Out("strRet"),
                                       Out("strErrMsg"), Retval("iRet"))
        .Method<&IChunnel::SendIMMsg>(18, "SendIMMsg", In<kReference>("sUser"),
                                      In<kReference>("sErrMsg"), In<kReference>("nRet"))
        .BuildAndRegister();
  }();
  // Callers may keep this reference for the life of the process.
  return table;
}

// Returns a new description by value on each call. Calling it also builds and registers the
// dispatch table if no call has done so yet.
plat::TypeLibraryDescription ChunnelTypeLibrary() {
  plat::TypeLibraryDescription library;
  library.libid = LIBID_VEXACLIENTLib;
  library.name = "VEXACLIENTLib";
  library.help_string = "VEXAClient 1.0 Type Library";
  library.major = 1;
  library.minor = 0;
  // Taking the interface description from the dispatch table keeps the registered type library and
  // the invokers on one set of DISPIDs and directions.
  library.interfaces.push_back(ChunnelDispatchTable().description);
  return library;
}

}  // namespace vexaclient
