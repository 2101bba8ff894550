// Pkcs12Object: the system's certificate backup, a PKCS #12 file (RFC 7292) holding one
// certificate and its private key. It keeps the container as its list of authenticated safes,
// so that safes can be added one by one and serialised at the end, and it finds the certificate
// and the key in containers made here or by other programs.
#pragma once

#include <memory>
#include <string>

#include <openssl/pkcs7.h>

#include "platform/base/secret_bytes.h"

namespace vexa {

class CertObject;
class KeyObject;

// One PKCS #12 container. Not copyable; used by one thread at a time.
//
// Containers written here: PFX version 3, authenticated safe of type data, no MAC. Each AddCert
// adds an encryptedData safe with one certBag; each AddKey a data safe with one
// pkcs8ShroudedKeyBag. Both encryptions are pbeWithSHA1And3-KeyTripleDES-CBC with 2048
// iterations and a fresh 8-byte salt from OpenSSL's generator.
//
// Passwords and friendly names are byte strings: each byte is one BMP unit 00 b, with no
// character-set conversion, so a GBK password opens only what was made with the same bytes.
// (Safes and keys under PBES2, as newer programs write them, take the password bytes as they
// are, which is what PBES2 means by a byte-wise password.)
//
// The methods raise CAppException with the texts named below; a wrong password is not an
// error: the certificate and the key are then simply not found.
class Pkcs12Object {
 public:
  // Longest certificate GetCert hands out.
  static constexpr std::size_t kMaxCertDerBytes = 2048;
  // Longest private key GetKey hands out.
  static constexpr std::size_t kMaxKeyDerBytes = 4096;

  // An empty container; when der is not empty, Parse(der), which may throw.
  explicit Pkcs12Object(const std::string& der = std::string());
  ~Pkcs12Object();
  Pkcs12Object(const Pkcs12Object&) = delete;
  Pkcs12Object& operator=(const Pkcs12Object&) = delete;

  // Frees what the object held, then decodes der as a PKCS #12 container and keeps its
  // authenticated safes and der. The MAC, if any, is not checked. Throws CAppException
  // "ERR PFX LOAD" (object left empty) when der is not a container or its safes do not unpack.
  void Parse(const std::string& der);
  // Forgets every safe and the bytes.
  void Free();

  // Appends an encryptedData safe holding cert's DER in one certBag named friendlyName.
  // Throws "Invalidate CERT" when cert is null or holds no certificate, "err authsafe" when the
  // safe cannot be built (nothing is appended then).
  void AddCert(CertObject* cert, const std::string& friendlyName,
               const plat::SecretBytes& password);
  // Appends a data safe holding key's private key as an encrypted PKCS #8 bag, named
  // friendlyName unless that is empty. Throws "ERR KEY" when key is null, not valid, not a
  // private key, or cannot be encrypted (nothing is appended then).
  void AddKey(KeyObject* key, const std::string& friendlyName, const plat::SecretBytes& password);
  // Encodes the container of every safe added or parsed so far, keeps it as the bytes and
  // returns it. Throws "ERR_MEM_ALLOC" when it cannot be encoded.
  std::string Serialize();

  // Clears out, then loads the certificate found (see below) into it. 0 when out then holds a
  // certificate, -1 otherwise (nothing found, a wrong password, a bad certificate). Throws
  // "cert too long!" when the certificate found is longer than kMaxCertDerBytes. The last
  // argument plays no part.
  int GetCert(CertObject* out, const std::string& friendlyName, const plat::SecretBytes& password,
              int);
  // Frees out's key, then loads the private key found into it as an RSAPrivateKey (KEY_ALG_RSA,
  // KEY_PRIVATE). 0 when out is then valid, -1 otherwise (nothing found, a wrong password, not
  // an RSA key, a key longer than kMaxKeyDerBytes). Never throws. The last argument plays no
  // part.
  int GetKey(KeyObject* out, const std::string& friendlyName, const plat::SecretBytes& password,
             int);
  //
  // The search: safes are taken in order. A data safe gives its bags (when they cannot be
  // unpacked the search ends); an encryptedData safe is decrypted with password (when that fails
  // the safe is skipped); other safes are skipped. Within one safe, of the bags whose
  // friendlyName (a BMPString, read as the low byte of each unit) equals friendlyName, or of all
  // bags when friendlyName is empty, the last x509 certBag, or the last keyBag or
  // pkcs8ShroudedKeyBag, is taken, and the first safe with such a bag ends the search. A
  // shrouded bag that does not decrypt ends the key search in its safe with what was found
  // before it.

  // The bytes last parsed or serialised.
  const std::string& GetDer() const { return m_der; }
  // The number of authenticated safes held.
  int GetSafeCount() const;
  // What the last failing call found wrong (the engine's reasons included); empty after a
  // success.
  const std::string& LastError() const { return m_last_error; }

 private:
  struct SafesDeleter {
    void operator()(STACK_OF(PKCS7) * safes) const;
  };

  void Append(PKCS7* safe);

  std::unique_ptr<STACK_OF(PKCS7), SafesDeleter> m_safes;
  std::string m_der;
  std::string m_last_error;
};

}  // namespace vexa
