// The table of IVEXAServer. The parameters carry no direction of their own (a host passes every
// one by reference and reads the results back), so each is declared in and out: the marshaller
// and IDispatch then copy the values both ways.
#include "identity/control/vexa_server_interface.h"

#include "interfaces/cert_admin_interface.h"
#include "platform/com/interface_table.h"

namespace vexa {

using plat::InOut;
using plat::VT_BSTR;
using plat::VT_BYREF;
using plat::VT_I4;

const plat::DispatchTable& VexaServerDispatchTable() {
  static const plat::DispatchTable table = [] {
    constexpr plat::VARTYPE kText = VT_BSTR | VT_BYREF;
    constexpr plat::VARTYPE kCode = VT_I4 | VT_BYREF;
    return plat::InterfaceTable<IVEXAServer>(IID_IVEXAServer, "IVEXAServer")
        .Method<&IVEXAServer::VerifySignature>(
            1, "VerifySignature", InOut<kText>("pszPlainText"), InOut<kText>("pszSignature"),
            InOut<kText>("pszBase64Cert"), InOut<kCode>("piRet"), InOut<kText>("pszMsg"))
        .Method<&IVEXAServer::Xol_Test>(2, "Xol_Test", InOut<kText>("pbstr"))
        .Method<&IVEXAServer::GetCertFromPKCS12>(
            3, "GetCertFromPKCS12", InOut<kText>("pszPKCS12"), InOut<kText>("pszUserName"),
            InOut<kText>("pszPassword"), InOut<kText>("pszBase64Cert"), InOut<kCode>("piRet"),
            InOut<kText>("pszMsg"))
        .Method<&IVEXAServer::GetUserIDFromCert>(
            4, "GetUserIDFromCert", InOut<kText>("pszBase64Cert"), InOut<kText>("pszUserID"),
            InOut<kCode>("piRet"), InOut<kText>("pszMsg"))
        .BuildAndRegister();
  }();
  return table;
}

plat::TypeLibraryDescription VexaLibraryWithServer() {
  plat::TypeLibraryDescription library = VexaTypeLibrary();
  library.interfaces.push_back(VexaServerDispatchTable().description);
  return library;
}

}  // namespace vexa
