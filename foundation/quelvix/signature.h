// RSA signatures (RSASSA-PKCS1-v1_5, RFC 8017 section 8.2) with MD5 or SHA-1 over a key
// object: the personal security environment signs login data, the server object verifies
// login tokens.
#pragma once

#include <cstddef>
#include <string>

#include "foundation/quelvix/key_object.h"

namespace vexa {

// Digest ids.
constexpr int DIGEST_MD5 = 769;
constexpr int DIGEST_SHA1 = 770;

// No signature longer than this is made (a modulus above 8192 bits is refused).
constexpr std::size_t kMaxSignatureBytes = 1024;

// The signature of data under privateKey, as many bytes as its modulus.
// Returns the empty string, without throwing, when privateKey is null, not KEY_PRIVATE or not
// valid: callers must treat "" as a failure and never pass it on as a signature.
// Throws CAppException:
// - "md alg err": digest is neither DIGEST_MD5 nor DIGEST_SHA1;
// - "err md": the digest cannot be had from the engine;
// - "err evp sign length": the signature would exceed kMaxSignatureBytes;
// - "err evp sign": the engine fails to sign.
// Texts from a failing engine call carry its reasons after the text: "err evp sign (...)".
// Signing and verifying reuse engine contexts kept in the key object, so like every other use
// of one key object they must not run on several threads at once.
std::string SignData(KeyObject* privateKey, const std::string& data, int digest);

// True when sig (sigLen bytes) is a valid signature of the dataLen bytes at data under
// publicKey with the given digest. False, without throwing, when publicKey is null, not
// KEY_PUBLIC or not valid, when a length is negative, and when the engine reports a mismatch
// or an error. Throws CAppException "md alg err" for another digest id and "err md load"
// when the digest cannot be had from the engine.
bool VerifyData(KeyObject* publicKey, const char* data, int dataLen, const char* sig, int sigLen,
                int digest);

}  // namespace vexa
