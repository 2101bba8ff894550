// The keyed HMAC context over the toolkit's HMAC engine.
#include "foundation/quelvix/hmac_key.h"

#include "foundation/app_exception.h"
#include "foundation/quelvix/hmac_internal.h"

namespace vexa {
namespace {

const char* DigestName(HmacDigest digest) { return digest == HmacDigest::Md5 ? "MD5" : "SHA1"; }

}  // namespace

HmacKey::HmacKey(HmacDigest digest, const plat::SecretBytes& key)
    : m_engine(std::make_unique<detail::Hmac>(DigestName(digest), key.data(), key.size())),
      m_size(m_engine->size()) {}

HmacKey::~HmacKey() = default;

void HmacKey::Mac(const std::uint8_t* data, std::size_t len, std::uint8_t* out) {
  if (!m_engine) {
    throw CAppException("err hmac: no key");
  }
  m_engine->Update(data, len);
  m_engine->Final(out);
}

plat::SecretBytes HmacKey::Mac(const plat::SecretBytes& data) {
  plat::SecretBytes out(m_size);
  Mac(data.data(), data.size(), out.data());
  return out;
}

void HmacKey::Clear() { m_engine.reset(); }

}  // namespace vexa
