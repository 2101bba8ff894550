// Building and searching PKCS #12 containers over OpenSSL's safe-bag calls. The container is
// walked by hand, not through PKCS12_parse, because the choice of bag (last match in the first
// safe that has one), the byte-wise names and the ignored MAC are the system's own rules.
#include "foundation/quelvix/pkcs12_object.h"

#include <climits>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include "foundation/app_exception.h"
#include "foundation/quelvix/cert_object.h"
#include "foundation/quelvix/key_object.h"
#include "foundation/quelvix/pkcs12_password_internal.h"
#include "foundation/quelvix/toolkit_startup.h"
#include "foundation/quelvix/x509_internal.h"

namespace vexa {
namespace {

constexpr int kWriteScheme = NID_pbe_WithSHA1And3_Key_TripleDES_CBC;
constexpr int kWriteIterations = 2048;
constexpr int kWriteSaltBytes = 8;

// The two spellings of one password: the bytes as given (PBES2 hashes octets) and the form
// that OpenSSL's PKCS #12 key derivation turns into one BMP unit per byte.
class Passwords {
 public:
  explicit Passwords(const plat::SecretBytes& password)
      : m_raw(password), m_pkcs12(detail::Pkcs12Password(password)) {}

  const plat::SecretBytes& For(const X509_ALGOR* algorithm) const {
    if (algorithm != nullptr && OBJ_obj2nid(algorithm->algorithm) == NID_pbes2) {
      return m_raw;
    }
    return m_pkcs12;
  }
  const plat::SecretBytes& Pkcs12() const { return m_pkcs12; }

 private:
  const plat::SecretBytes& m_raw;
  plat::SecretBytes m_pkcs12;
};

const char* Data(const plat::SecretBytes& password) {
  return detail::Pkcs12PasswordData(password);
}
int Length(const plat::SecretBytes& password) { return static_cast<int>(password.size()); }

const X509_ALGOR* SafeAlgorithm(const PKCS7* safe) {
  if (safe->d.encrypted == nullptr || safe->d.encrypted->enc_data == nullptr) {
    return nullptr;
  }
  return safe->d.encrypted->enc_data->algorithm;
}

const X509_ALGOR* ShroudedKeyAlgorithm(const PKCS12_SAFEBAG* bag) {
  const X509_SIG* shrouded = PKCS12_SAFEBAG_get0_pkcs8(bag);
  if (shrouded == nullptr) {
    return nullptr;
  }
  const X509_ALGOR* algorithm = nullptr;
  X509_SIG_get0(shrouded, &algorithm, nullptr);
  return algorithm;
}

// A bag matches an empty filter, or a filter equal to its friendlyName: a BMPString whose units
// are read as their low bytes, as the name was written byte by byte.
bool BagMatches(const PKCS12_SAFEBAG* bag, const std::string& filter) {
  if (filter.empty()) {
    return true;
  }
  const ASN1_TYPE* attribute = PKCS12_SAFEBAG_get0_attr(bag, NID_friendlyName);
  if (attribute == nullptr || attribute->type != V_ASN1_BMPSTRING) {
    return false;
  }
  const std::string units = detail::Asn1Bytes(attribute->value.bmpstring);
  std::string name;
  for (std::size_t i = 1; i < units.size(); i += 2) {
    name += units[i];
  }
  return name == filter;
}

enum class WalkStep { Found, NextSafe };

// Runs search over the bags of each safe in order, until it reports Found. A data safe whose
// bags cannot be unpacked ends the walk; an encryptedData safe that does not decrypt, and any
// other kind of safe, is skipped. Reasons for skipping are added to *notes.
template <typename Search>
void WalkSafes(const STACK_OF(PKCS7) * safes, const Passwords& passwords, std::string* notes,
               Search search) {
  for (int i = 0; i < sk_PKCS7_num(safes); ++i) {
    PKCS7* safe = sk_PKCS7_value(safes, i);
    detail::SafeBagStackPtr bags;
    const int type = OBJ_obj2nid(safe->type);
    if (type == NID_pkcs7_data) {
      bags.reset(PKCS12_unpack_p7data(safe));
      if (bags == nullptr) {
        *notes += detail::WithOpenSslErrors("safe " + std::to_string(i) + ": bags do not unpack");
        return;
      }
    } else if (type == NID_pkcs7_encrypted) {
      const plat::SecretBytes& password = passwords.For(SafeAlgorithm(safe));
      bags.reset(PKCS12_unpack_p7encdata(safe, Data(password), Length(password)));
      if (bags == nullptr) {
        *notes += detail::WithOpenSslErrors("safe " + std::to_string(i) +
                                            ": cannot be decrypted (wrong password?); ");
        continue;
      }
    } else {
      continue;
    }
    if (search(bags.get()) == WalkStep::Found) {
      return;
    }
  }
}

// The RSAPrivateKey DER of a PKCS #8 key; false when it is not an RSA key.
bool RsaPrivateKeyDer(const PKCS8_PRIV_KEY_INFO* info, plat::SecretBytes* der,
                      std::string* notes) {
  detail::EvpPkeyPtr key(EVP_PKCS82PKEY(info));
  if (key == nullptr) {
    *notes += detail::WithOpenSslErrors("private key does not decode");
    return false;
  }
  if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) {
    *notes += "private key is not an RSA key";
    return false;
  }
  unsigned char* bytes = nullptr;
  const int length = i2d_PrivateKey(key.get(), &bytes);
  if (length <= 0) {
    *notes += detail::WithOpenSslErrors("private key cannot be encoded");
    return false;
  }
  *der = plat::SecretFrom(bytes, static_cast<std::size_t>(length));
  OPENSSL_clear_free(bytes, static_cast<std::size_t>(length));
  return true;
}

}  // namespace

void Pkcs12Object::SafesDeleter::operator()(STACK_OF(PKCS7) * safes) const {
  detail::FreePkcs7Stack(safes);
}

Pkcs12Object::Pkcs12Object(const std::string& der) {
  StartToolkit();
  if (!der.empty()) {
    Parse(der);
  }
}

Pkcs12Object::~Pkcs12Object() = default;

void Pkcs12Object::Free() {
  m_safes.reset();
  m_der.clear();
}

int Pkcs12Object::GetSafeCount() const {
  return m_safes == nullptr ? 0 : sk_PKCS7_num(m_safes.get());
}

void Pkcs12Object::Parse(const std::string& der) {
  Free();
  m_last_error.clear();
  ERR_clear_error();
  if (der.size() > static_cast<std::size_t>(LONG_MAX)) {
    m_last_error = "container too long";
    throw CAppException("ERR PFX LOAD");
  }
  const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
  detail::Pkcs12Ptr container(d2i_PKCS12(nullptr, &cursor, static_cast<long>(der.size())));
  if (container == nullptr) {
    m_last_error = detail::WithOpenSslErrors("not a PKCS #12 container");
    throw CAppException("ERR PFX LOAD");
  }
  m_safes.reset(PKCS12_unpack_authsafes(container.get()));
  if (m_safes == nullptr) {
    m_last_error = detail::WithOpenSslErrors("authenticated safes do not unpack");
    throw CAppException("ERR PFX LOAD");
  }
  m_der = der;
}

void Pkcs12Object::Append(PKCS7* safe) {
  detail::Pkcs7Ptr owned(safe);
  if (m_safes == nullptr) {
    m_safes.reset(sk_PKCS7_new_null());
    if (m_safes == nullptr) {
      throw std::bad_alloc();
    }
  }
  if (sk_PKCS7_push(m_safes.get(), owned.get()) <= 0) {
    throw std::bad_alloc();
  }
  owned.release();
}

void Pkcs12Object::AddCert(CertObject* cert, const std::string& friendlyName,
                           const plat::SecretBytes& password) {
  m_last_error.clear();
  ERR_clear_error();
  if (cert == nullptr || !cert->IsLoaded()) {
    m_last_error = "no certificate to add";
    throw CAppException("Invalidate CERT");
  }
  const Passwords passwords(password);
  detail::SafeBagPtr bag(PKCS12_SAFEBAG_create_cert(cert->GetX509()));
  detail::SafeBagStackPtr bags(sk_PKCS12_SAFEBAG_new_null());
  if (bag == nullptr || bags == nullptr ||
      PKCS12_add_friendlyname_asc(bag.get(), friendlyName.data(),
                                  static_cast<int>(friendlyName.size())) != 1 ||
      sk_PKCS12_SAFEBAG_push(bags.get(), bag.get()) <= 0) {
    m_last_error = detail::WithOpenSslErrors("certificate bag cannot be built");
    throw CAppException("err authsafe");
  }
  bag.release();
  PKCS7* safe =
      PKCS12_pack_p7encdata(kWriteScheme, Data(passwords.Pkcs12()), Length(passwords.Pkcs12()),
                            nullptr, kWriteSaltBytes, kWriteIterations, bags.get());
  if (safe == nullptr) {
    m_last_error = detail::WithOpenSslErrors("certificate safe cannot be encrypted");
    throw CAppException("err authsafe");
  }
  Append(safe);
}

void Pkcs12Object::AddKey(KeyObject* key, const std::string& friendlyName,
                          const plat::SecretBytes& password) {
  m_last_error.clear();
  ERR_clear_error();
  if (key == nullptr || !key->IsValid() || key->GetKind() != KEY_PRIVATE ||
      key->GetPkey() == nullptr) {
    m_last_error = "no private key to add";
    throw CAppException("ERR KEY");
  }
  const Passwords passwords(password);
  detail::Pkcs8Ptr info(EVP_PKEY2PKCS8(key->GetPkey()));
  if (info == nullptr) {
    m_last_error = detail::WithOpenSslErrors("private key cannot be put in PKCS #8");
    throw CAppException("ERR KEY");
  }
  detail::SafeBagPtr bag(PKCS12_SAFEBAG_create_pkcs8_encrypt(
      kWriteScheme, Data(passwords.Pkcs12()), Length(passwords.Pkcs12()), nullptr,
      kWriteSaltBytes, kWriteIterations, info.get()));
  detail::SafeBagStackPtr bags(sk_PKCS12_SAFEBAG_new_null());
  if (bag == nullptr || bags == nullptr ||
      (!friendlyName.empty() &&
       PKCS12_add_friendlyname_asc(bag.get(), friendlyName.data(),
                                   static_cast<int>(friendlyName.size())) != 1) ||
      sk_PKCS12_SAFEBAG_push(bags.get(), bag.get()) <= 0) {
    m_last_error = detail::WithOpenSslErrors("private key bag cannot be built");
    throw CAppException("ERR KEY");
  }
  bag.release();
  PKCS7* safe = PKCS12_pack_p7data(bags.get());
  if (safe == nullptr) {
    m_last_error = detail::WithOpenSslErrors("private key safe cannot be built");
    throw CAppException("ERR KEY");
  }
  Append(safe);
}

std::string Pkcs12Object::Serialize() {
  m_last_error.clear();
  ERR_clear_error();
  detail::Pkcs12Ptr container(PKCS12_init(NID_pkcs7_data));
  detail::Pkcs7StackPtr empty;
  STACK_OF(PKCS7)* safes = m_safes.get();
  if (safes == nullptr) {
    empty.reset(sk_PKCS7_new_null());
    safes = empty.get();
  }
  unsigned char* der = nullptr;
  int length = 0;
  if (container == nullptr || safes == nullptr ||
      PKCS12_pack_authsafes(container.get(), safes) != 1 ||
      (length = i2d_PKCS12(container.get(), &der)) <= 0) {
    m_last_error = detail::WithOpenSslErrors("container cannot be encoded");
    throw CAppException("ERR_MEM_ALLOC");
  }
  m_der.assign(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length));
  OPENSSL_free(der);
  return m_der;
}

int Pkcs12Object::GetCert(CertObject* out, const std::string& friendlyName,
                          const plat::SecretBytes& password, int) {
  m_last_error.clear();
  ERR_clear_error();
  if (out == nullptr) {
    m_last_error = "no certificate object to fill";
    return -1;
  }
  out->Clear();
  if (m_safes == nullptr) {
    m_last_error = "no safes";
    return -1;
  }
  const Passwords passwords(password);
  detail::X509Ptr found;
  bool bag_found = false;
  WalkSafes(m_safes.get(), passwords, &m_last_error, [&](STACK_OF(PKCS12_SAFEBAG) * bags) {
    const PKCS12_SAFEBAG* last = nullptr;
    for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i) {
      const PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(bags, i);
      if (PKCS12_SAFEBAG_get_nid(bag) == NID_certBag &&
          PKCS12_SAFEBAG_get_bag_nid(bag) == NID_x509Certificate &&
          BagMatches(bag, friendlyName)) {
        last = bag;
      }
    }
    if (last == nullptr) {
      return WalkStep::NextSafe;
    }
    bag_found = true;
    found.reset(PKCS12_SAFEBAG_get1_cert(last));
    return WalkStep::Found;
  });
  if (found == nullptr) {
    m_last_error += bag_found ? detail::WithOpenSslErrors("certificate bag does not decode")
                              : std::string("no matching certificate");
    return -1;
  }

  unsigned char* der = nullptr;
  const int length = i2d_X509(found.get(), &der);
  if (length <= 0) {
    m_last_error += detail::WithOpenSslErrors("certificate cannot be encoded");
    return -1;
  }
  const std::string bytes(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length));
  OPENSSL_free(der);
  if (bytes.size() > kMaxCertDerBytes) {
    m_last_error += "certificate longer than 2048 bytes";
    throw CAppException("cert too long!");
  }
  if (out->Load(bytes) < 0) {
    m_last_error += out->LastError();
    return -1;
  }
  m_last_error.clear();
  return 0;
}

int Pkcs12Object::GetKey(KeyObject* out, const std::string& friendlyName,
                         const plat::SecretBytes& password, int) {
  try {
    m_last_error.clear();
    ERR_clear_error();
    if (out == nullptr) {
      m_last_error = "no key object to fill";
      return -1;
    }
    // A search that finds nothing must not leave a key loaded earlier looking like its result.
    out->Free();
    if (m_safes == nullptr) {
      m_last_error = "no safes";
      return -1;
    }
    const Passwords passwords(password);
    plat::SecretBytes der;
    bool converted = false;
    WalkSafes(m_safes.get(), passwords, &m_last_error, [&](STACK_OF(PKCS12_SAFEBAG) * bags) {
      const PKCS8_PRIV_KEY_INFO* last = nullptr;
      detail::Pkcs8Ptr decrypted;
      for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i) {
        const PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(bags, i);
        const int type = PKCS12_SAFEBAG_get_nid(bag);
        if ((type != NID_keyBag && type != NID_pkcs8ShroudedKeyBag) ||
            !BagMatches(bag, friendlyName)) {
          continue;
        }
        if (type == NID_keyBag) {
          last = PKCS12_SAFEBAG_get0_p8inf(bag);
          continue;
        }
        const plat::SecretBytes& key_password = passwords.For(ShroudedKeyAlgorithm(bag));
        PKCS8_PRIV_KEY_INFO* info =
            PKCS12_decrypt_skey(bag, Data(key_password), Length(key_password));
        if (info == nullptr) {
          m_last_error += detail::WithOpenSslErrors(
              "shrouded key bag cannot be decrypted (wrong password?); ");
          break;
        }
        decrypted.reset(info);
        last = info;
      }
      if (last == nullptr) {
        return WalkStep::NextSafe;
      }
      converted = RsaPrivateKeyDer(last, &der, &m_last_error);
      return WalkStep::Found;
    });
    if (!converted) {
      if (m_last_error.empty()) {
        m_last_error = "no matching private key";
      }
      return -1;
    }
    if (der.size() > kMaxKeyDerBytes) {
      m_last_error = "private key longer than 4096 bytes";
      return -1;
    }
    if (out->Load(der, KEY_ALG_RSA, KEY_PRIVATE) <= 0 || !out->IsValid()) {
      m_last_error = "private key does not load: " + out->LastError();
      out->Free();
      return -1;
    }
    m_last_error.clear();
    return 0;
  } catch (...) {
    // Callers treat -1 as "no key", and nothing may leave this call.
    m_last_error = "private key search failed";
    if (out != nullptr) {
      out->Free();
    }
    return -1;
  }
}

}  // namespace vexa
