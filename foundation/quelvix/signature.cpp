// RSA signing and verifying: the digest is taken with EVP, then signed or checked through the
// key object's prepared public-key context (RSASSA-PKCS1-v1_5 wraps it in its DigestInfo).
#include "foundation/quelvix/signature.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include "foundation/app_exception.h"
#include "foundation/quelvix/key_operation_cache.h"
#include "foundation/quelvix/openssl_internal.h"

namespace vexa {
namespace {

struct Digest {
  const EVP_MD* md;
  int slot;  // in the key's operation cache
};

// The engine's digest for a digest id; throws "md alg err" for an unknown id and
// missing_text when the engine cannot provide it.
Digest DigestFor(int digest, const char* missing_text) {
  Digest chosen{nullptr, 0};
  if (digest == DIGEST_MD5) {
    chosen = {detail::FetchedDigest("MD5"), 0};
  } else if (digest == DIGEST_SHA1) {
    chosen = {detail::FetchedDigest("SHA1"), 1};
  } else {
    throw CAppException("md alg err");
  }
  if (chosen.md == nullptr) {
    throw CAppException(detail::WithOpenSslErrors(missing_text));
  }
  return chosen;
}

// The digest of len bytes at data; false when the engine fails.
bool Hash(const Digest& digest, const void* data, std::size_t len, unsigned char* out,
          std::size_t* out_len) {
  static const unsigned char kNothing = 0;
  unsigned int size = 0;
  if (EVP_Digest(len == 0 ? &kNothing : data, len, out, &size, digest.md, nullptr) != 1) {
    return false;
  }
  *out_len = size;
  return true;
}

}  // namespace

std::string SignData(KeyObject* privateKey, const std::string& data, int digest) {
  if (privateKey == nullptr || privateKey->GetKind() != KEY_PRIVATE || !privateKey->IsValid()) {
    return std::string();
  }
  const Digest chosen = DigestFor(digest, "err md");
  unsigned char hash[EVP_MAX_MD_SIZE];
  std::size_t hash_len = 0;
  if (!Hash(chosen, data.data(), data.size(), hash, &hash_len)) {
    throw CAppException(detail::WithOpenSslErrors("err md"));
  }
  EVP_PKEY_CTX* ctx = privateKey->OperationCache().Get(
      privateKey->GetPkey(), detail::KeyOperation::Sign, chosen.slot, chosen.md);
  std::size_t length = 0;
  if (ctx == nullptr || EVP_PKEY_sign(ctx, nullptr, &length, hash, hash_len) != 1) {
    throw CAppException(detail::WithOpenSslErrors("err evp sign"));
  }
  if (length > kMaxSignatureBytes) {
    ERR_clear_error();
    throw CAppException("err evp sign length");
  }
  unsigned char signature[kMaxSignatureBytes];
  if (EVP_PKEY_sign(ctx, signature, &length, hash, hash_len) != 1) {
    throw CAppException(detail::WithOpenSslErrors("err evp sign"));
  }
  return std::string(reinterpret_cast<const char*>(signature), length);
}

bool VerifyData(KeyObject* publicKey, const char* data, int dataLen, const char* sig, int sigLen,
                int digest) {
  if (publicKey == nullptr || publicKey->GetKind() != KEY_PUBLIC || !publicKey->IsValid()) {
    return false;
  }
  const Digest chosen = DigestFor(digest, "err md load");
  if (dataLen < 0 || sigLen < 0 || (dataLen > 0 && data == nullptr) ||
      (sigLen > 0 && sig == nullptr)) {
    return false;
  }
  unsigned char hash[EVP_MAX_MD_SIZE];
  std::size_t hash_len = 0;
  EVP_PKEY_CTX* ctx = nullptr;
  const bool verified =
      Hash(chosen, data, static_cast<std::size_t>(dataLen), hash, &hash_len) &&
      (ctx = publicKey->OperationCache().Get(publicKey->GetPkey(), detail::KeyOperation::Verify,
                                             chosen.slot, chosen.md)) != nullptr &&
      EVP_PKEY_verify(ctx, reinterpret_cast<const unsigned char*>(sig),
                      static_cast<std::size_t>(sigLen), hash, hash_len) == 1;
  // A mismatch leaves reasons in the queue; they are no failure for the next caller to report.
  ERR_clear_error();
  return verified;
}

}  // namespace vexa
