// The TLS 1.0 PRF of the stores, written over HMAC because OpenSSL's own TLS1-PRF refuses an
// empty input, which a user key derived from an empty password can be.
#include "foundation/quelvix/derive_key.h"

#include <cstdint>

#include "foundation/quelvix/hmac_internal.h"

namespace vexa {
namespace {

// XORs P_hash(secret, seed) (RFC 2246, section 5), cut to kDerivedKeyBytes, into out.
void XorPHash(const char* digest_name, const std::uint8_t* secret, std::size_t secret_len,
              const std::uint8_t* seed, std::size_t seed_len, std::uint8_t* out) {
  detail::Hmac mac(digest_name, secret, secret_len);
  plat::SecretBytes a(mac.size());
  plat::SecretBytes block(mac.size());
  // A(1) = HMAC(secret, A(0)) with A(0) = seed.
  mac.Update(seed, seed_len);
  mac.Final(a.data());
  std::size_t done = 0;
  while (done < kDerivedKeyBytes) {
    mac.Update(a.data(), a.size());
    mac.Update(seed, seed_len);
    mac.Final(block.data());
    for (std::size_t i = 0; i < block.size() && done < kDerivedKeyBytes; ++i, ++done) {
      out[done] ^= block[i];
    }
    mac.Update(a.data(), a.size());
    mac.Final(a.data());
  }
}

plat::SecretBytes Derive(const std::uint8_t* data, std::size_t data_len, const std::string& label,
                         const std::uint8_t* seed, std::size_t seed_len) {
  plat::SecretBytes secret;
  secret.reserve(label.size() + seed_len);
  secret.insert(secret.end(), label.begin(), label.end());
  secret.insert(secret.end(), seed, seed + seed_len);
  const std::size_t half_start = secret.size() / 2;
  const std::size_t half_len = secret.size() - half_start;
  plat::SecretBytes out(kDerivedKeyBytes, 0);
  XorPHash("MD5", secret.data(), half_len, data, data_len, out.data());
  XorPHash("SHA1", secret.data() + half_start, half_len, data, data_len, out.data());
  return out;
}

}  // namespace

std::string DeriveKey(const std::string& data, const std::string& label, const std::string& seed) {
  return plat::RevealCopy(Derive(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(),
                                 label, reinterpret_cast<const std::uint8_t*>(seed.data()),
                                 seed.size()));
}

plat::SecretBytes DeriveKey(const plat::SecretBytes& data, const std::string& label,
                            const plat::SecretBytes& seed) {
  return Derive(data.data(), data.size(), label, seed.data(), seed.size());
}

}  // namespace vexa
