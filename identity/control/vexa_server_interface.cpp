// The table of IVEXAServer. The parameters carry no direction of their own (a host passes every
// one by reference and reads the results back), so each is declared in and out: the marshaller
// and IDispatch then copy the values both ways.
#include "identity/control/vexa_server_interface.h"

#include "interfaces/cert_admin_interface.h"

namespace vexa {

using plat::InOut;
using plat::Invoker;
using plat::VT_BSTR;
using plat::VT_BYREF;
using plat::VT_I4;

const plat::DispatchTable& VexaServerDispatchTable() {
  static const plat::DispatchTable table = [] {
    constexpr plat::VARTYPE kText = VT_BSTR | VT_BYREF;
    constexpr plat::VARTYPE kCode = VT_I4 | VT_BYREF;
    plat::DispatchTable built = plat::BindDispatchTable(
        plat::TypeDescriptionBuilder(IID_IVEXAServer, "IVEXAServer")
            .Method(1, "VerifySignature",
                    {InOut("pszPlainText", kText), InOut("pszSignature", kText),
                     InOut("pszBase64Cert", kText), InOut("piRet", kCode),
                     InOut("pszMsg", kText)})
            .Method(2, "Xol_Test", {InOut("pbstr", kText)})
            .Method(3, "GetCertFromPKCS12",
                    {InOut("pszPKCS12", kText), InOut("pszUserName", kText),
                     InOut("pszPassword", kText), InOut("pszBase64Cert", kText),
                     InOut("piRet", kCode), InOut("pszMsg", kText)})
            .Method(4, "GetUserIDFromCert",
                    {InOut("pszBase64Cert", kText), InOut("pszUserID", kText),
                     InOut("piRet", kCode), InOut("pszMsg", kText)})
            .Build(),
        {Invoker<&IVEXAServer::VerifySignature>(), Invoker<&IVEXAServer::Xol_Test>(),
         Invoker<&IVEXAServer::GetCertFromPKCS12>(), Invoker<&IVEXAServer::GetUserIDFromCert>()});
    plat::RegisterTypeDescription(built.description);
    return built;
  }();
  return table;
}

plat::TypeLibraryDescription VexaLibraryWithServer() {
  plat::TypeLibraryDescription library = VexaTypeLibrary();
  library.interfaces.push_back(VexaServerDispatchTable().description);
  return library;
}

}  // namespace vexa
