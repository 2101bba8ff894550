// The HMAC engine over OpenSSL's EVP_MAC interface.
#include "foundation/quelvix/hmac_internal.h"

#include <string>

#include <openssl/core_names.h>
#include <openssl/params.h>

#include "foundation/app_exception.h"

namespace vexa {
namespace detail {

Hmac::Hmac(const char* digest_name, const std::uint8_t* key, std::size_t key_len)
    : m_digest_name(digest_name) {
  EvpMacPtr mac(EVP_MAC_fetch(nullptr, OSSL_MAC_NAME_HMAC, nullptr));
  if (!mac) {
    Fail("fetch");
  }
  m_ctx.reset(EVP_MAC_CTX_new(mac.get()));
  if (!m_ctx) {
    Fail("context");
  }
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>(digest_name), 0),
      OSSL_PARAM_construct_end()};
  // An empty key is legal for HMAC; the engine wants a pointer all the same.
  static const std::uint8_t kNoKey = 0;
  if (EVP_MAC_init(m_ctx.get(), key_len == 0 ? &kNoKey : key, key_len, params) != 1) {
    Fail("init");
  }
  m_size = EVP_MAC_CTX_get_mac_size(m_ctx.get());
  if (m_size == 0 || m_size > EVP_MAX_MD_SIZE) {
    Fail("size");
  }
}

void Hmac::Update(const std::uint8_t* data, std::size_t len) {
  if (len > 0 && EVP_MAC_update(m_ctx.get(), data, len) != 1) {
    Fail("update");
  }
}

void Hmac::Final(std::uint8_t* out) {
  std::size_t written = 0;
  if (EVP_MAC_final(m_ctx.get(), out, &written, m_size) != 1 || written != m_size) {
    Fail("final");
  }
  // Re-initialising without a key keeps the key for the next message.
  if (EVP_MAC_init(m_ctx.get(), nullptr, 0, nullptr) != 1) {
    Fail("restart");
  }
}

void Hmac::Fail(const char* step) const {
  throw CAppException(
      WithOpenSslErrors(std::string("err hmac ") + m_digest_name + " " + step));
}

}  // namespace detail
}  // namespace vexa
