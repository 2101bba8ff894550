// An HMAC key kept ready for many messages: the key's padded blocks are hashed once, when the key
// is set, so each message costs only its own hashing. For a caller that MACs many messages under
// one key; a single MAC is HmacMd5 / HmacSha1 (digest.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/base/secret_bytes.h"

namespace vexa {

namespace detail {
class Hmac;
}

enum class HmacDigest { Md5, Sha1 };

// Not copyable; one thread at a time. What stands for the key (the digest states of its padded
// blocks) is wiped when the key is cleared or the object destroyed.
class HmacKey {
 public:
  // Keys the context; a key of any length, empty included. Throws CAppException ("err hmac
  // ...", with the engine's reasons) when the engine cannot make it.
  HmacKey(HmacDigest digest, const plat::SecretBytes& key);
  ~HmacKey();
  HmacKey(const HmacKey&) = delete;
  HmacKey& operator=(const HmacKey&) = delete;

  // Writes the MAC of len bytes at data (data may be null when len is 0) to out, size() bytes.
  // Throws CAppException when the engine fails or the key was cleared; out is then unspecified.
  void Mac(const std::uint8_t* data, std::size_t len, std::uint8_t* out);
  // The same, the MAC returned as a secret.
  plat::SecretBytes Mac(const plat::SecretBytes& data);

  // 16 for MD5, 20 for SHA-1.
  std::size_t size() const { return m_size; }
  bool HasKey() const { return m_engine != nullptr; }
  // Drops the key; every later Mac throws.
  void Clear();

 private:
  std::unique_ptr<detail::Hmac> m_engine;
  std::size_t m_size;
};

}  // namespace vexa
