// Engine contexts prepared once per key for signing and verifying. Setting up an OpenSSL
// public-key context costs as much as verifying a short RSA-1024 signature, so each key
// object keeps the contexts it has used, until its key changes.
#pragma once

#include <openssl/evp.h>

#include "foundation/quelvix/openssl_internal.h"

namespace vexa {
namespace detail {

using EvpPkeyCtxPtr =
    std::unique_ptr<EVP_PKEY_CTX, OpenSslDeleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;

enum class KeyOperation { Sign = 0, Verify = 1 };

// Owned by one key object and used under its rule: one thread at a time.
class KeyOperationCache {
 public:
  // A context for pkey set up for op with RSASSA-PKCS1-v1_5 padding and md (whose slot is
  // md_slot, 0 or 1), made on first use and kept. Null when the engine refuses; its reasons
  // are then left in the error queue for the caller.
  EVP_PKEY_CTX* Get(EVP_PKEY* pkey, KeyOperation op, int md_slot, const EVP_MD* md);
  // Drops every context (the key they were made for is going).
  void Clear();

 private:
  EvpPkeyCtxPtr m_contexts[2][2];
};

}  // namespace detail
}  // namespace vexa
