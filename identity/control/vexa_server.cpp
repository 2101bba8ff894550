// VEXAServer's four methods over the core's verification, certificate and backup functions.
// Results go through working buffers of fixed size (message 257, certificate text 4096, user
// identifier 33 bytes), cut at a character boundary, as hosts were promised.
#include "identity/control/vexa_server.h"

#include <algorithm>
#include <string>

#include "control_module/com_module.h"
#include "control_module/variant_results.h"
#include "identity/commands/cert_from_backup.h"
#include "identity/commands/cert_user_id.h"
#include "identity/commands/verify_signature.h"
#include "identity/control/vexa_server_interface.h"
#include "identity/core/command_records.h"
#include "identity/core/record_fields.h"
#include "identity/store/call_guard.h"
#include "platform/base/secret_bytes.h"

namespace vexa {
namespace {

using plat::BSTR;
using plat::HRESULT;
using plat::LONG;
using control_module::GbkOf;
using control_module::ReplaceBstr;

constexpr std::size_t kServerMessageBytes = 257;
constexpr std::size_t kServerCertBytes = 4096;
constexpr std::size_t kServerUserIdBytes = 33;

// text as it would read back from a buffer of width bytes (NUL included).
std::string Fit(const std::string& text, std::size_t width) {
  std::string buffer(width, '\0');
  CopyTextField(&buffer[0], width, text);
  return FieldText(buffer.data(), width);
}

void SetCode(LONG* target, int code) {
  if (target != nullptr) {
    *target = code;
  }
}

class VexaServer : public plat::DispatchImpl<IVEXAServer> {
 public:
  VexaServer() : plat::DispatchImpl<IVEXAServer>(VexaServerDispatchTable()) {}

  HRESULT QueryInterface(plat::REFIID iid, void** object) override {
    plat::InterfaceEntry entries[] = {{&IID_IVEXAServer, static_cast<IVEXAServer*>(this)},
                                      {&plat::IID_IDispatch, static_cast<IVEXAServer*>(this)}};
    return plat::QueryInterfaceFromTable(entries, 2, iid, object);
  }

  HRESULT VerifySignature(BSTR* pszPlainText, BSTR* pszSignature, BSTR* pszBase64Cert,
                          LONG* piRet, BSTR* pszMsg) override {
    return Serve(piRet, pszMsg, [&] {
      std::string message;
      const int code = RunVerifySignature(GbkOf(pszPlainText), GbkOf(pszSignature),
                                          GbkOf(pszBase64Cert), &message);
      SetCode(piRet, code);
      if (code != kSignatureVerified) {
        ReplaceBstr(pszMsg, Fit(message, kServerMessageBytes));
      }
    });
  }

  HRESULT Xol_Test(BSTR* pbstr) override {
    return Serve(nullptr, nullptr,
                 [&] { ReplaceBstr(pbstr, GbkOf(pbstr) == "hello, c" ? "xol" : "ruk"); });
  }

  HRESULT GetCertFromPKCS12(BSTR* pszPKCS12, BSTR* /*pszUserName*/, BSTR* pszPassword,
                            BSTR* pszBase64Cert, LONG* piRet, BSTR* pszMsg) override {
    return Serve(piRet, pszMsg, [&] {
      std::string typed = GbkOf(pszPassword);
      const plat::SecretBytes password = plat::SecretFrom(typed.data(), typed.size());
      std::fill(typed.begin(), typed.end(), '\0');
      std::string certificate;
      std::string message;
      const int code = GetCertFromPkcs12(GbkOf(pszPKCS12), password, &certificate, &message);
      SetCode(piRet, code);
      if (code == 0) {
        ReplaceBstr(pszBase64Cert, Fit(certificate, kServerCertBytes));
      } else {
        ReplaceBstr(pszMsg, Fit(message, kServerMessageBytes));
      }
    });
  }

  HRESULT GetUserIDFromCert(BSTR* pszBase64Cert, BSTR* pszUserID, LONG* piRet,
                            BSTR* pszMsg) override {
    return Serve(piRet, pszMsg, [&] {
      std::string user_id;
      std::string message;
      const int code = GetUserIdFromCert(GbkOf(pszBase64Cert), &user_id, &message);
      SetCode(piRet, code);
      if (code == kCertUserIdFound) {
        ReplaceBstr(pszUserID, Fit(user_id, kServerUserIdBytes));
      } else {
        ReplaceBstr(pszMsg, Fit(message, kServerMessageBytes));
      }
    });
  }

 private:
  // Runs a method's work inside the boundary guard; the work fills *piRet and the texts. An
  // exception (an allocation while converting texts) gives its code in *piRet and its text in
  // *pszMsg instead.
  template <typename Work>
  static HRESULT Serve(LONG* piRet, BSTR* pszMsg, Work work) {
    GuardBoundary(work, [&](int code, const std::string& text) {
      SetCode(piRet, code);
      ReplaceBstr(pszMsg, Fit(text, kServerMessageBytes));
    });
    return plat::S_OK;
  }
};

}  // namespace

HRESULT CreateVexaServer(plat::IUnknown* outer, plat::REFIID iid, void** object) {
  if (outer != nullptr) {
    return plat::CLASS_E_NOAGGREGATION;
  }
  return plat::ComObject<VexaServer>::Create(&control_module::Module().lock(), iid, object);
}

}  // namespace vexa
