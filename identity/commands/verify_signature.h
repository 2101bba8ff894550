// The check of a signature made by the identity control (a login token or a signed page text)
// on the verifying side: the signer's certificate must be in force now and issued by one of the
// CA certificates the machine trusts for verification, and the signature must match the data.
// Stateless: it needs neither the initialised service nor the user store.
#pragma once

#include <string>

namespace vexa {

// Results of the check (besides the -110/-111/-112 of a toolkit exception).
constexpr int kSignatureVerified = 0;
constexpr int kSignatureNotVerified = -1;

// The body of (2,38) on the Base64 texts of the signed data, the signature and the DER
// certificate: kSignatureVerified, or kSignatureNotVerified when
// - the certificate does not decode or its key is not RSA,
// - the machine clock's UTC time is outside its validity period,
// - no anchor of the setting verify_trust_anchors (identity_settings.h) issued it
//   (CertObject::IsSignedBy) - with no anchor configured, or an anchor file that cannot be read,
//   nothing verifies,
// - a text does not decode, or the signature (RSA, SHA-1) does not match the data.
// The anchors are read at each call, so a changed setting holds from the next call on. The
// token's USERID and time stamp are not looked at: that is the caller's part (README.md).
// Throws what the toolkit throws (CAppException, CAppIOException, std::bad_alloc).
int VerifySignedData(const std::string& signed_data, const std::string& signature,
                     const std::string& certificate);

// VerifySignedData for callers outside the dispatcher (the server object): a toolkit exception
// becomes -110 (CAppIOException), -111 (CAppException) or -112 ("Something unexception"), as in
// the dispatcher. *message (when not null) is set only when the code is not 0: "" for
// kSignatureNotVerified, else the exception's text. Never throws.
int RunVerifySignature(const std::string& signed_data, const std::string& signature,
                       const std::string& certificate, std::string* message);

// The (2,38) command for CommandSets::verify_signature: input VerifySignatureInput (a null
// signed_data pointer is not verified), output PlainOutput with code 0, or -1 and an empty
// message. Exceptions are left to the dispatcher. Requires: input and output not null.
void VerifySignatureCommand(void* input, void* output);

}  // namespace vexa
