// The RSA key holder over OpenSSL's PKCS #1 DER codecs. Those codecs and the RSA type are
// deprecated in OpenSSL 3.0 but are the only ones that read and write bare RSAPublicKey and
// RSAPrivateKey structures with the consumed length, which the stored keys are.
#define OPENSSL_API_COMPAT 0x10100000L

#include "foundation/quelvix/key_object.h"

#include <algorithm>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include "foundation/app_exception.h"
#include "foundation/quelvix/key_operation_cache.h"
#include "foundation/quelvix/openssl_internal.h"

namespace vexa {
namespace {

struct RsaDeleter {
  void operator()(RSA* rsa) const { RSA_free(rsa); }
};
using RsaPtr = std::unique_ptr<RSA, RsaDeleter>;

const unsigned char kDumpFailed = 0xFF;

}  // namespace

// Freeing the key frees its RSA key too, whose free clears the private numbers.
void KeyObject::PkeyFree::operator()(EVP_PKEY* pkey) const {
  EVP_PKEY_free(pkey);
}

KeyObject::KeyObject(int alg, int kind, const std::string& der) : m_alg(alg), m_kind(kind) {
  if (der.size() >= 2) {
    Load(der, alg, kind);
  }
}

KeyObject::KeyObject(int alg, int kind, const plat::SecretBytes& der) : m_alg(alg), m_kind(kind) {
  if (der.size() >= 2) {
    Load(der, alg, kind);
  }
}

KeyObject::~KeyObject() {
  Free();
}

int KeyObject::Load(const std::string& der, int alg, int kind) {
  return LoadBytes(reinterpret_cast<const unsigned char*>(der.data()), der.size(), alg, kind);
}

int KeyObject::Load(const plat::SecretBytes& der, int alg, int kind) {
  return LoadBytes(der.data(), der.size(), alg, kind);
}

int KeyObject::LoadBytes(const unsigned char* der, std::size_t size, int alg, int kind) {
  if (size > kMaxKeyDerBytes) {
    m_last_error = "key der too long";
    return -1;
  }
  if (alg != 0) {
    m_alg = alg;
    m_kind = kind;
  }
  m_last_error.clear();
  // An object re-declared as another algorithm keeps no RSA key behind its new id.
  Free();
  try {
    if (m_alg == KEY_ALG_NONE) {
      return 0;
    }
    if (m_alg != KEY_ALG_RSA) {
      throw CAppException("key alg is not implemented");
    }
    if (m_kind != KEY_PUBLIC && m_kind != KEY_PRIVATE) {
      throw CAppException("key type error");
    }
    const unsigned char* cursor = der;
    const long available = static_cast<long>(size);
    RsaPtr rsa(m_kind == KEY_PUBLIC ? d2i_RSAPublicKey(nullptr, &cursor, available)
                                    : d2i_RSAPrivateKey(nullptr, &cursor, available));
    if (!rsa) {
      throw CAppException(detail::WithOpenSslErrors(m_kind == KEY_PUBLIC ? "public key load err"
                                                                         : "private key load err"));
    }
    const int own_length = m_kind == KEY_PUBLIC ? i2d_RSAPublicKey(rsa.get(), nullptr)
                                                : i2d_RSAPrivateKey(rsa.get(), nullptr);
    detail::EvpPkeyPtr pkey(EVP_PKEY_new());
    if (own_length <= 0 || !pkey || EVP_PKEY_assign_RSA(pkey.get(), rsa.get()) != 1) {
      throw CAppException(detail::WithOpenSslErrors("key load err"));
    }
    m_rsa = rsa.release();  // now owned by the EVP_PKEY
    m_pkey.reset(pkey.release());
    const std::size_t kept = std::min(size, static_cast<std::size_t>(own_length));
    m_der.assign(der, der + kept);
    return own_length;
  } catch (const CAppException& e) {
    Free();
    m_last_error = e.GetMsg();
    ERR_clear_error();
    return 0;
  }
}

void KeyObject::Free() {
  if (m_operation_cache) {
    m_operation_cache->Clear();
  }
  m_rsa = nullptr;
  m_pkey.reset();
  plat::SecretBytes().swap(m_der);
}

bool KeyObject::DumpDer(plat::SecretBytes* out) {
  plat::SecretBytes result;
  try {
    if (!m_pkey || m_rsa == nullptr) {
      throw CAppException("key is not validate for dump");
    }
    if (m_kind != KEY_PUBLIC && m_kind != KEY_PRIVATE) {
      throw CAppException("key type err");
    }
    const int length = m_kind == KEY_PUBLIC ? i2d_RSAPublicKey(m_rsa, nullptr)
                                            : i2d_RSAPrivateKey(m_rsa, nullptr);
    if (length <= 0) {
      throw CAppException(detail::WithOpenSslErrors("key dump err"));
    }
    result.resize(static_cast<std::size_t>(length));
    unsigned char* cursor = result.data();
    const int written = m_kind == KEY_PUBLIC ? i2d_RSAPublicKey(m_rsa, &cursor)
                                             : i2d_RSAPrivateKey(m_rsa, &cursor);
    if (written != length) {
      throw CAppException(detail::WithOpenSslErrors("key dump err"));
    }
  } catch (const CAppException& e) {
    m_last_error = e.GetMsg();
    ERR_clear_error();
    if (out != nullptr) {
      plat::SecretBytes().swap(*out);
    }
    return false;
  }
  m_last_error.clear();
  if (out != nullptr) {
    out->swap(result);
  }
  return true;
}

std::string KeyObject::Dump() {
  plat::SecretBytes der;
  if (!DumpDer(&der)) {
    return std::string(1, static_cast<char>(kDumpFailed));
  }
  return plat::RevealCopy(der);
}

detail::KeyOperationCache& KeyObject::OperationCache() {
  if (!m_operation_cache) {
    m_operation_cache = std::make_unique<detail::KeyOperationCache>();
  }
  return *m_operation_cache;
}

bool KeyObject::IsValid() const {
  return m_pkey && m_rsa != nullptr &&
         (m_alg == KEY_ALG_RSA || m_alg == KEY_ALG_RESERVED);
}

int KeyObject::MatchKey(KeyObject* other) {
  if (other == nullptr || m_alg != other->m_alg || m_alg != KEY_ALG_RSA) {
    return 0;
  }
  const KeyObject* private_key = nullptr;
  const KeyObject* public_key = nullptr;
  if (m_kind == KEY_PRIVATE && other->m_kind == KEY_PUBLIC) {
    private_key = this;
    public_key = other;
  } else if (m_kind == KEY_PUBLIC && other->m_kind == KEY_PRIVATE) {
    private_key = other;
    public_key = this;
  } else {
    return 0;
  }
  return CheckRsaKeyPair(private_key->m_rsa, public_key->m_rsa) ? m_kind : 0;
}

}  // namespace vexa
