// A keyed HMAC engine for the toolkit's own files: one key, many messages, each fed in parts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/quelvix/openssl_internal.h"

namespace vexa {
namespace detail {

// HMAC (RFC 2104) under one key with the named digest ("MD5", "SHA1"). Every failure of the
// engine throws CAppException whose text names the operation and the engine's reasons, so a
// caller can never go on with a wrong or empty MAC. Not copyable; one thread at a time.
class Hmac {
 public:
  // The key is copied into the engine; key may be null when key_len is 0.
  Hmac(const char* digest_name, const std::uint8_t* key, std::size_t key_len);
  Hmac(const Hmac&) = delete;
  Hmac& operator=(const Hmac&) = delete;

  void Update(const std::uint8_t* data, std::size_t len);
  // Writes size() bytes to out and starts a new message under the same key.
  void Final(std::uint8_t* out);
  std::size_t size() const { return m_size; }

 private:
  [[noreturn]] void Fail(const char* step) const;

  const char* m_digest_name;
  EvpMacCtxPtr m_ctx;
  std::size_t m_size = 0;
};

}  // namespace detail
}  // namespace vexa
