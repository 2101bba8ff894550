// The HMAC engine, written over one digest context: OpenSSL's EVP_MAC makes a context and takes
// the digest by name on every keying, which costs several times the hashing of a short message.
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

void Hmac::Start(const plat::SecretArray<kMaxBlockBytes>& pad) {
  if (EVP_DigestInit_ex(m_ctx.get(), m_md, nullptr) != 1 ||
      EVP_DigestUpdate(m_ctx.get(), pad.data(), m_block) != 1) {
    Fail("init");
  }
}

void Hmac::Update(const std::uint8_t* data, std::size_t len) {
  if (!m_started) {
    Start(m_inner_pad);
    m_started = true;
  }
  if (len > 0 && EVP_DigestUpdate(m_ctx.get(), data, len) != 1) {
    Fail("update");
  }
}

void Hmac::Final(std::uint8_t* out) {
  if (!m_started) {
    Start(m_inner_pad);
  }
  // The next message starts from the inner pad again, whatever happens below.
  m_started = false;
  plat::SecretArray<EVP_MAX_MD_SIZE> inner;
  unsigned int written = 0;
  if (EVP_DigestFinal_ex(m_ctx.get(), inner.data(), &written) != 1 || written != m_size) {
    Fail("final");
  }
  Start(m_outer_pad);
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
