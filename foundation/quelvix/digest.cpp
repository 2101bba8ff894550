// HMAC-MD5, HMAC-SHA-1 and one-shot MD5 over OpenSSL.
#include "foundation/quelvix/digest.h"

#include <algorithm>
#include <cstdint>

#include <openssl/evp.h>

#include "foundation/app_exception.h"
#include "foundation/quelvix/hmac_internal.h"
#include "foundation/quelvix/openssl_internal.h"

namespace vexa {
namespace {

plat::SecretBytes MacOf(const char* digest_name, const std::uint8_t* key, std::size_t key_len,
                        const std::uint8_t* data, std::size_t data_len) {
  detail::Hmac mac(digest_name, key, key_len);
  mac.Update(data, data_len);
  plat::SecretBytes out(mac.size());
  mac.Final(out.data());
  return out;
}

std::string MacOf(const char* digest_name, const std::string& key, const std::string& data) {
  const plat::SecretBytes mac =
      MacOf(digest_name, reinterpret_cast<const std::uint8_t*>(key.data()), key.size(),
            reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
  return plat::RevealCopy(mac);
}

}  // namespace

std::string HmacMd5(const std::string& key, const std::string& data) {
  return MacOf("MD5", key, data);
}

std::string HmacSha1(const std::string& key, const std::string& data) {
  return MacOf("SHA1", key, data);
}

plat::SecretBytes HmacMd5(const plat::SecretBytes& key, const plat::SecretBytes& data) {
  return MacOf("MD5", key.data(), key.size(), data.data(), data.size());
}

plat::SecretBytes HmacSha1(const plat::SecretBytes& key, const plat::SecretBytes& data) {
  return MacOf("SHA1", key.data(), key.size(), data.data(), data.size());
}

void Md5Digest(const unsigned char* data, int len, unsigned char* out) {
  if (len < 0 || out == nullptr || (len > 0 && data == nullptr)) {
    throw CAppException("err md5: bad arguments");
  }
  const EVP_MD* md = detail::FetchedDigest("MD5");
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  static const unsigned char kNothing = 0;
  if (md == nullptr || EVP_Digest(len == 0 ? &kNothing : data, static_cast<std::size_t>(len),
                                  digest, &size, md, nullptr) != 1 ||
      size != 16) {
    throw CAppException(detail::WithOpenSslErrors("err md5"));
  }
  std::copy(digest, digest + 16, out);
}

}  // namespace vexa
