// Preparing and keeping the signing and verifying contexts of one key.
#include "foundation/quelvix/key_operation_cache.h"

#include <openssl/rsa.h>

namespace vexa {
namespace detail {

EVP_PKEY_CTX* KeyOperationCache::Get(EVP_PKEY* pkey, KeyOperation op, int md_slot,
                                     const EVP_MD* md) {
  if (pkey == nullptr || md_slot < 0 || md_slot > 1) {
    return nullptr;
  }
  EvpPkeyCtxPtr& slot = m_contexts[static_cast<int>(op)][md_slot];
  if (slot) {
    return slot.get();
  }
  EvpPkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, pkey, nullptr));
  if (!ctx) {
    return nullptr;
  }
  const int initialised = op == KeyOperation::Sign ? EVP_PKEY_sign_init(ctx.get())
                                                   : EVP_PKEY_verify_init(ctx.get());
  if (initialised != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
      EVP_PKEY_CTX_set_signature_md(ctx.get(), md) != 1) {
    return nullptr;
  }
  slot = std::move(ctx);
  return slot.get();
}

void KeyOperationCache::Clear() {
  for (auto& by_op : m_contexts) {
    for (EvpPkeyCtxPtr& ctx : by_op) {
      ctx.reset();
    }
  }
}

}  // namespace detail
}  // namespace vexa
