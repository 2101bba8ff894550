/*
 * Checks a signature against a certificate. The Base64 certificate is loaded and checked against
 * the machine clock and the trust anchors first, and only then are the data and signature decoded
 * and verified with SHA-1. VerifySignedData does the work and may throw. RunVerifySignature wraps
 * it in GuardCall for direct callers, and VerifySignatureCommand feeds it from a command record
 * and fills the output record.
 */
#include "identity/commands/verify_signature.h"

#include <ctime>

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/x509.h>

#include "foundation/quelvix/cert_chain.h"
#include "foundation/quelvix/cert_object.h"
#include "foundation/quelvix/signature.h"
#include "foundation/quelvix/trust_anchor_file.h"
#include "identity/commands/base64_text.h"
#include "identity/core/command_records.h"
#include "identity/core/identity_settings.h"
#include "identity/core/record_fields.h"
#include "identity/store/call_guard.h"
#include "platform/machine/machine.h"

namespace vexa {
namespace {

// In force at the machine clock's UTC time: notBefore <= now < notAfter.
bool InForceNow(const CertObject& cert) {
  // The clock gives microseconds; integer division truncates to whole seconds, e.g. 5999999
  // becomes 5.
  std::time_t now =
      static_cast<std::time_t>(plat::CurrentMachine().clock().UtcNowMicros() / 1000000);
  X509* x509 = cert.GetX509();
  // The mark and pop discard any error X509_cmp_time queues, so an unreadable time leaves no stale
  // OpenSSL error; its 0 result fails both strict comparisons, so the certificate is not in force.
  ERR_set_mark();
  // X509_cmp_time: -1 when the time is at or before now, 1 after it, 0 when it cannot be read.
  const bool in_force = X509_cmp_time(X509_get0_notBefore(x509), &now) < 0 &&
                        X509_cmp_time(X509_get0_notAfter(x509), &now) > 0;
  ERR_pop_to_mark();
  return in_force;
}

bool IssuedByAnchor(const CertObject& cert) {
  // The anchor file is read afresh on each call, and any state other than Loaded rejects the
  // certificate.
  CertChain anchors(0);
  if (LoadTrustAnchorFile(VerifyTrustAnchorFile(), "[Identity] verification", &anchors) !=
      TrustAnchorState::Loaded) {
    return false;
  }
  for (int i = 0; i < anchors.GetCount(); ++i) {
    CertChainEntry* anchor = anchors.GetAt(i);
    // Null entries are skipped; the first anchor that signed the certificate is enough.
    if (anchor != nullptr && cert.IsSignedBy(&anchor->Cert())) {
      return true;
    }
  }
  return false;
}

}  // namespace

int VerifySignedData(const std::string& signed_data, const std::string& signature,
                     const std::string& certificate) {
  CertObject cert;
  // The certificate checks come first, so a certificate that fails to load, is outside its period
  // or has no issuing anchor returns -1 before the data is decoded.
  if (cert.Load(DecodeBase64Text(certificate)) < 0 || !InForceNow(cert) || !IssuedByAnchor(cert)) {
    return kSignatureNotVerified;
  }
  const std::string data = DecodeBase64Text(signed_data);
  const std::string sig = DecodeBase64Text(signature);
  // Empty decoded data or an empty decoded signature is refused rather than passed to VerifyData.
  if (data.empty() || sig.empty()) {
    return kSignatureNotVerified;
  }
  const bool verified =
      VerifyData(&cert.PublicKey(), data.data(), static_cast<int>(data.size()), sig.data(),
                 static_cast<int>(sig.size()), DIGEST_SHA1);
  return verified ? kSignatureVerified : kSignatureNotVerified;
}

int RunVerifySignature(const std::string& signed_data, const std::string& signature,
                       const std::string& certificate, std::string* message) {
  const int code = GuardCall(
      [&] { return VerifySignedData(signed_data, signature, certificate); }, message);
  // A plain not-verified result leaves the message empty, so only exception codes carry text.
  if (code == kSignatureNotVerified && message != nullptr) {
    message->clear();
  }
  return code;
}

void VerifySignatureCommand(void* input, void* output) {
  const auto* record = static_cast<const VerifySignatureInput*>(input);
  int code = kSignatureNotVerified;
  // A null signed_data is reported as not verified without calling VerifySignedData.
  if (record->signed_data != nullptr) {
    code = VerifySignedData(record->signed_data, FieldText(record->signature),
                            FieldText(record->certificate));
  }
  if (code == kSignatureVerified) {
    static_cast<PlainOutput*>(output)->code = code;  // the message stays as the caller set it
  } else {
    // Any failure writes its code with an empty message.
    SetOutputResult(output, kMessageBytes, code, "");
  }
}

}  // namespace vexa
