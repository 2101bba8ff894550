// CertObject: one X.509 certificate with its DER bytes, OpenSSL's decoded certificate, its RSA
// public key as a KeyObject and its issuer and subject names as DNObjects. Its field getter is
// the one way the identity service reads anything out of a certificate.
#pragma once

#include <memory>
#include <string>

#include <openssl/types.h>

#include "foundation/quelvix/dn_object.h"
#include "foundation/quelvix/key_object.h"

namespace vexa {

// One certificate. Not copyable (use CopyFrom). Nothing here throws except std::bad_alloc. Used
// by one thread at a time.
class CertObject {
 public:
  // Only the first this many bytes of the input are decoded; a longer certificate does not load.
  static constexpr std::size_t kMaxCertDerBytes = 2048;

  // An empty object.
  CertObject();
  // An empty object, then Load(der); a failure leaves it empty.
  explicit CertObject(const std::string& der);
  ~CertObject();
  CertObject(const CertObject&) = delete;
  CertObject& operator=(const CertObject&) = delete;

  // Clears the object, then decodes one certificate from the first kMaxCertDerBytes of der.
  // Returns L, the length of the certificate's encoding as read from der: the DER string becomes
  // those L bytes (trailing bytes such as further certificates are dropped). The public key must
  // be RSA; it is loaded as KEY_ALG_RSA / KEY_PUBLIC, and the issuer and subject names are set.
  // Returns -1 and leaves the object empty when der does not start with a certificate, the
  // certificate is longer than kMaxCertDerBytes or its key is missing or not RSA; LastError()
  // then says why.
  int Load(const std::string& der);
  int LoadBytes(const char* der, unsigned len);
  // The certificate's own bytes; "" when empty.
  std::string GetDer() const { return m_der; }
  // Clears this object and, when other holds a certificate, loads other's bytes.
  void CopyFrom(const CertObject& other);
  // Frees the certificate and the key, clears both names and the bytes.
  void Clear();

  // The field name with sub-field sub, compared exactly (case included); "" for an empty object
  // and for any name not listed:
  // - "version": the stored version number in decimal ("0" for version 1, "2" for version 3);
  // - "serialNumber": the serial number's big-endian magnitude bytes; "serial": the same as
  //   lowercase hexadecimal text;
  // - "beginDate", "endDate": a part of notBefore / notAfter chosen by sub ("year", "month",
  //   "day", "hour", "minute", "second", "sloth", "slotm" and their short forms; anything else
  //   gives "YYYYMMDD");
  // - "subject", "issuer": the name's DER for sub "", else DNObject::GetEntry(sub);
  // - "bankExtension": the OCTET STRING content of the first otherName of the
  //   subject-alternative-name extension (its type identifier is not looked at);
  // - "publicKey": the RSAPublicKey DER of the public key;
  // - "extensions" with sub "policy": the DER encodings of the certificate-policies identifiers
  //   (of 1 to 125 content bytes each) joined with nothing between;
  // - "subjectKeyIdentifier": the subject-key-identifier bytes;
  // - "EMail": the subject's first emailAddress, else the first rfc822Name of the
  //   subject-alternative-name extension.
  std::string GetField(const std::string& name, const std::string& sub) const;

  // True when issuer's subject equals this certificate's issuer (DNObject::Equals) and this
  // certificate's signature verifies under issuer's public key. False when either object is
  // empty or issuer is null.
  bool IsSignedBy(CertObject* issuer) const;
  // True when a certificate is held; the arguments play no part (callers pass what they have).
  bool Verify(std::string, std::string, std::string) const { return IsLoaded(); }
  // 1 when the basic-constraints extension says CA, 0 when it says not, -1 when it is absent,
  // does not decode or the object is empty.
  int IsCA() const;
  // True when both DER strings are byte-identical.
  bool Compare(const CertObject& other) const { return m_der == other.m_der; }
  bool IsLoaded() const { return m_x509 != nullptr; }
  // The decoded certificate, owned by this object; null when empty.
  X509* GetX509() const { return m_x509.get(); }

  // The public key, the issuer and the subject (empty when no certificate is held).
  KeyObject& PublicKey() { return m_public_key; }
  const DNObject& Issuer() const { return m_issuer; }
  const DNObject& Subject() const { return m_subject; }
  // Why the last Load failed; empty after a success.
  const std::string& LastError() const { return m_last_error; }

 private:
  struct X509Deleter {
    void operator()(X509* cert) const;
  };

  int Fail(const std::string& reason);
  std::string TimeField(bool not_after, const std::string& sub) const;
  std::string BankExtension() const;
  std::string Policies() const;
  std::string SubjectKeyIdentifier() const;
  std::string Email() const;

  // KeyObject::Dump is not const, and the field getter is.
  mutable KeyObject m_public_key;
  DNObject m_issuer;
  DNObject m_subject;
  std::unique_ptr<X509, X509Deleter> m_x509;
  std::string m_der;
  std::string m_last_error;
};

}  // namespace vexa
