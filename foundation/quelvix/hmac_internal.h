// A keyed HMAC engine for the toolkit's own files: one key, many messages, each fed in parts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/quelvix/openssl_internal.h"
#include "platform/base/secret_bytes.h"

namespace vexa {
namespace detail {

// HMAC (RFC 2104) under one key with the named digest ("MD5", "SHA1"). The first message hashes
// the key's inner and outer padded blocks as it goes; when a second message starts, the states
// after those two blocks are kept, and every message from then on starts from copies of them,
// as the engine's own HMAC does when it is given the same key again. A single MAC so costs no
// more than before, and a key used again costs only its messages' hashing.
// Every failure of the engine throws CAppException whose text names the operation and the
// engine's reasons, so a caller can never go on with a wrong or empty MAC. Not copyable; one
// thread at a time. The padded key blocks live in wiping storage, and the digest states (which
// stand for the key) are cleansed by the engine when freed.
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
  // The largest block of the digests taken (SHA-512 and its kin have 128 bytes).
  static constexpr std::size_t kMaxBlockBytes = 128;

  // Sets ctx to the state after the padded key block pad: a copy of kept when there is one,
  // else by hashing pad.
  void Start(EVP_MD_CTX* ctx, const EvpMdCtxPtr& kept,
             const plat::SecretArray<kMaxBlockBytes>& pad);
  // Makes kept a context that has hashed pad.
  void Keep(EvpMdCtxPtr& kept, const plat::SecretArray<kMaxBlockBytes>& pad);
  [[noreturn]] void Fail(const char* step) const;

  const char* m_digest_name;
  const EVP_MD* m_md = nullptr;  // shared, see FetchedDigest
  EvpMdCtxPtr m_ctx;             // the message being hashed
  EvpMdCtxPtr m_inner;           // after the inner padded key block, from the second message on
  EvpMdCtxPtr m_outer;           // after the outer padded key block, likewise
  std::size_t m_size = 0;
  std::size_t m_block = 0;
  bool m_started = false;  // m_ctx holds the inner state and this message's bytes so far
  bool m_finished_one = false;
  plat::SecretArray<kMaxBlockBytes> m_inner_pad;
  plat::SecretArray<kMaxBlockBytes> m_outer_pad;
};

}  // namespace detail
}  // namespace vexa
