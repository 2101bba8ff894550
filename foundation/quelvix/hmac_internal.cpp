// The HMAC engine, written over digest contexts: OpenSSL's EVP_MAC takes the digest by name and
// parses parameters on every keying, which costs several times the hashing of a short message.
// The construction is RFC 2104's: H(K ^ opad || H(K ^ ipad || message)).
#include "foundation/quelvix/hmac_internal.h"

#include <string>

#include "foundation/app_exception.h"

namespace vexa {
namespace detail {

Hmac::Hmac(const char* digest_name, const std::uint8_t* key, std::size_t key_len)
    : m_digest_name(digest_name), m_md(FetchedDigest(digest_name)) {
  if (m_md == nullptr) {
    Fail("fetch");
  }
  m_ctx.reset(EVP_MD_CTX_new());
  if (!m_ctx) {
    Fail("context");
  }
  const int size = EVP_MD_get_size(m_md);
  const int block = EVP_MD_get_block_size(m_md);
  if (size <= 0 || block <= 0 || static_cast<std::size_t>(block) > kMaxBlockBytes ||
      size > block) {
    Fail("size");
  }
  m_size = static_cast<std::size_t>(size);
  m_block = static_cast<std::size_t>(block);
  // A key longer than a block is replaced by its digest; a shorter one is padded with zeros.
  plat::SecretArray<kMaxBlockBytes> key_block;
  if (key_len > m_block) {
    unsigned int digested = 0;
    if (EVP_DigestInit_ex(m_ctx.get(), m_md, nullptr) != 1 ||
        EVP_DigestUpdate(m_ctx.get(), key, key_len) != 1 ||
        EVP_DigestFinal_ex(m_ctx.get(), key_block.data(), &digested) != 1) {
      Fail("key digest");
    }
  } else {
    for (std::size_t i = 0; i < key_len; ++i) {
      key_block[i] = key[i];
    }
  }
  for (std::size_t i = 0; i < m_block; ++i) {
    m_inner_pad[i] = static_cast<std::uint8_t>(key_block[i] ^ 0x36);
    m_outer_pad[i] = static_cast<std::uint8_t>(key_block[i] ^ 0x5C);
  }
}

void Hmac::Keep(EvpMdCtxPtr& kept, const plat::SecretArray<kMaxBlockBytes>& pad) {
  kept.reset(EVP_MD_CTX_new());
  if (!kept) {
    Fail("context");
  }
  Start(kept.get(), EvpMdCtxPtr(), pad);
}

void Hmac::Start(EVP_MD_CTX* ctx, const EvpMdCtxPtr& kept,
                 const plat::SecretArray<kMaxBlockBytes>& pad) {
  if (kept) {
    if (EVP_MD_CTX_copy_ex(ctx, kept.get()) != 1) {
      Fail("init");
    }
    return;
  }
  if (EVP_DigestInit_ex(ctx, m_md, nullptr) != 1 ||
      EVP_DigestUpdate(ctx, pad.data(), m_block) != 1) {
    Fail("init");
  }
}

void Hmac::Update(const std::uint8_t* data, std::size_t len) {
  if (!m_started) {
    if (m_finished_one && !m_inner) {
      Keep(m_inner, m_inner_pad);
      Keep(m_outer, m_outer_pad);
    }
    Start(m_ctx.get(), m_inner, m_inner_pad);
    m_started = true;
  }
  if (len > 0 && EVP_DigestUpdate(m_ctx.get(), data, len) != 1) {
    Fail("update");
  }
}

void Hmac::Final(std::uint8_t* out) {
  if (!m_started) {
    Update(nullptr, 0);
  }
  // The next message starts from the inner state again, whatever happens below.
  m_started = false;
  m_finished_one = true;
  plat::SecretArray<EVP_MAX_MD_SIZE> inner;
  unsigned int written = 0;
  if (EVP_DigestFinal_ex(m_ctx.get(), inner.data(), &written) != 1 || written != m_size) {
    Fail("final");
  }
  Start(m_ctx.get(), m_outer, m_outer_pad);
  if (EVP_DigestUpdate(m_ctx.get(), inner.data(), m_size) != 1 ||
      EVP_DigestFinal_ex(m_ctx.get(), out, &written) != 1 || written != m_size) {
    Fail("final");
  }
}

void Hmac::Fail(const char* step) const {
  throw CAppException(
      WithOpenSslErrors(std::string("err hmac ") + m_digest_name + " " + step));
}

}  // namespace detail
}  // namespace vexa
