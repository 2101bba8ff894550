// Decoding of a certificate and the field getter over it.
#include "foundation/quelvix/cert_object.h"

#include <algorithm>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "foundation/quelvix/cert_time_internal.h"
#include "foundation/quelvix/hex_digits.h"
#include "foundation/quelvix/other_name_value_internal.h"
#include "foundation/quelvix/toolkit_startup.h"
#include "foundation/quelvix/x509_internal.h"

namespace vexa {
namespace {

// The DER of a name as the certificate holds it; "" when it cannot be encoded.
std::string NameDer(const X509_NAME* name) {
  unsigned char* der = nullptr;
  const int length = i2d_X509_NAME(name, &der);
  if (length <= 0) {
    return std::string();
  }
  std::string bytes(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length));
  OPENSSL_free(der);
  return bytes;
}

// Decodes one extension of cert; null when absent, repeated or undecodable. A bad extension is
// a property of the certificate, not an error of the caller's next call, so the engine's queue
// is left as it was.
template <typename T>
T* DecodeExtension(const X509* cert, int nid) {
  ERR_set_mark();
  void* decoded = X509_get_ext_d2i(cert, nid, nullptr, nullptr);
  ERR_pop_to_mark();
  return static_cast<T*>(decoded);
}

}  // namespace

void CertObject::X509Deleter::operator()(X509* cert) const { X509_free(cert); }

CertObject::CertObject() : m_public_key(KEY_ALG_RSA, KEY_PUBLIC, std::string()) {
  StartToolkit();
}

CertObject::CertObject(const std::string& der) : CertObject() { Load(der); }

CertObject::~CertObject() { Clear(); }

int CertObject::Fail(const std::string& reason) {
  Clear();
  m_last_error = reason;
  return -1;
}

int CertObject::Load(const std::string& der) {
  Clear();
  m_last_error.clear();
  ERR_clear_error();

  const std::size_t available = std::min(der.size(), kMaxCertDerBytes);
  const auto* start = reinterpret_cast<const unsigned char*>(der.data());
  const unsigned char* cursor = start;
  X509* decoded = d2i_X509(nullptr, &cursor, static_cast<long>(available));
  if (decoded == nullptr) {
    return Fail(detail::WithOpenSslErrors(
        der.size() > kMaxCertDerBytes ? "decode certificate: not a certificate of at most 2048 bytes"
                                      : "decode certificate: not a certificate"));
  }
  m_x509.reset(decoded);
  // The length actually read, not that of a re-encoding: for a certificate whose outer length
  // is not minimal the two differ, and the bytes kept must be the certificate's own.
  const auto length = static_cast<std::size_t>(cursor - start);

  EVP_PKEY* key = X509_get0_pubkey(decoded);
  if (key == nullptr) {
    return Fail(detail::WithOpenSslErrors("certificate public key: cannot be decoded"));
  }
  if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) {
    return Fail("certificate public key: not an RSA key");
  }
  unsigned char* key_der = nullptr;
  const int key_length = i2d_PublicKey(key, &key_der);
  if (key_length <= 0) {
    return Fail(detail::WithOpenSslErrors("certificate public key: cannot be encoded"));
  }
  const std::string key_bytes(reinterpret_cast<const char*>(key_der),
                              static_cast<std::size_t>(key_length));
  OPENSSL_free(key_der);
  if (m_public_key.Load(key_bytes, KEY_ALG_RSA, KEY_PUBLIC) <= 0) {
    return Fail("certificate public key: " + m_public_key.LastError());
  }

  if (m_issuer.SetDer(NameDer(X509_get_issuer_name(decoded))) < 0 ||
      m_subject.SetDer(NameDer(X509_get_subject_name(decoded))) < 0) {
    return Fail("certificate names: cannot be decoded");
  }
  m_der = der.substr(0, length);
  return static_cast<int>(length);
}

int CertObject::LoadBytes(const char* der, unsigned len) {
  if (der == nullptr) {
    return Load(std::string());
  }
  return Load(std::string(der, len));
}

void CertObject::CopyFrom(const CertObject& other) {
  if (&other == this) {
    return;
  }
  Clear();
  if (other.IsLoaded()) {
    Load(other.m_der);
  }
}

void CertObject::Clear() {
  m_x509.reset();
  m_public_key.Free();
  m_issuer.Clear();
  m_subject.Clear();
  m_der.clear();
}

std::string CertObject::GetField(const std::string& name, const std::string& sub) const {
  if (!IsLoaded()) {
    return std::string();
  }
  if (name == "version") {
    return std::to_string(X509_get_version(m_x509.get()));
  }
  if (name == "serialNumber") {
    return detail::Asn1Bytes(X509_get0_serialNumber(m_x509.get()));
  }
  if (name == "serial") {
    return BytesToHex(detail::Asn1Bytes(X509_get0_serialNumber(m_x509.get())));
  }
  if (name == "beginDate") {
    return TimeField(false, sub);
  }
  if (name == "endDate") {
    return TimeField(true, sub);
  }
  if (name == "subject") {
    return sub.empty() ? m_subject.GetDer() : m_subject.GetEntry(sub);
  }
  if (name == "issuer") {
    return sub.empty() ? m_issuer.GetDer() : m_issuer.GetEntry(sub);
  }
  if (name == "bankExtension") {
    return BankExtension();
  }
  if (name == "publicKey") {
    return m_public_key.Dump();
  }
  if (name == "extensions") {
    return sub == "policy" ? Policies() : std::string();
  }
  if (name == "subjectKeyIdentifier") {
    return SubjectKeyIdentifier();
  }
  if (name == "EMail") {
    return Email();
  }
  return std::string();
}

std::string CertObject::TimeField(bool not_after, const std::string& sub) const {
  const ASN1_TIME* time =
      not_after ? X509_get0_notAfter(m_x509.get()) : X509_get0_notBefore(m_x509.get());
  if (time == nullptr) {
    return std::string();
  }
  detail::TimeKind kind = detail::TimeKind::Other;
  if (ASN1_STRING_type(time) == V_ASN1_UTCTIME) {
    kind = detail::TimeKind::UtcTime;
  } else if (ASN1_STRING_type(time) == V_ASN1_GENERALIZEDTIME) {
    kind = detail::TimeKind::GeneralizedTime;
  }
  return detail::TimeField(kind, detail::Asn1Bytes(time), sub);
}

std::string CertObject::BankExtension() const {
  detail::GeneralNamesPtr names(
      DecodeExtension<GENERAL_NAMES>(m_x509.get(), NID_subject_alt_name));
  if (names == nullptr) {
    return std::string();
  }
  for (int i = 0; i < sk_GENERAL_NAME_num(names.get()); ++i) {
    const GENERAL_NAME* entry = sk_GENERAL_NAME_value(names.get(), i);
    if (entry->type == GEN_OTHERNAME) {
      return detail::ReadOtherNameValue(entry->d.otherName);
    }
  }
  return std::string();
}

std::string CertObject::Policies() const {
  detail::CertificatePoliciesPtr policies(
      DecodeExtension<CERTIFICATEPOLICIES>(m_x509.get(), NID_certificate_policies));
  if (policies == nullptr) {
    return std::string();
  }
  std::string encodings;
  for (int i = 0; i < sk_POLICYINFO_num(policies.get()); ++i) {
    const ASN1_OBJECT* id = sk_POLICYINFO_value(policies.get(), i)->policyid;
    const std::size_t length = id == nullptr ? 0 : OBJ_length(id);
    // Only identifiers whose length fits the one-byte short form are reported.
    if (length < 1 || length > 125) {
      continue;
    }
    encodings += static_cast<char>(V_ASN1_OBJECT);
    encodings += static_cast<char>(length);
    encodings.append(reinterpret_cast<const char*>(OBJ_get0_data(id)), length);
  }
  return encodings;
}

std::string CertObject::SubjectKeyIdentifier() const {
  detail::OctetStringPtr identifier(
      DecodeExtension<ASN1_OCTET_STRING>(m_x509.get(), NID_subject_key_identifier));
  return detail::Asn1Bytes(identifier.get());
}

std::string CertObject::Email() const {
  std::string address = m_subject.GetEntry("emailAddress");
  if (!address.empty()) {
    return address;
  }
  detail::GeneralNamesPtr names(
      DecodeExtension<GENERAL_NAMES>(m_x509.get(), NID_subject_alt_name));
  if (names == nullptr) {
    return std::string();
  }
  for (int i = 0; i < sk_GENERAL_NAME_num(names.get()); ++i) {
    const GENERAL_NAME* entry = sk_GENERAL_NAME_value(names.get(), i);
    if (entry->type == GEN_EMAIL) {
      return detail::Asn1Bytes(entry->d.rfc822Name);
    }
  }
  return std::string();
}

bool CertObject::IsSignedBy(CertObject* issuer) const {
  if (issuer == nullptr || !IsLoaded() || !issuer->IsLoaded()) {
    return false;
  }
  if (!issuer->m_subject.Equals(m_issuer)) {
    return false;
  }
  EVP_PKEY* key = issuer->m_public_key.GetPkey();
  if (key == nullptr) {
    return false;
  }
  ERR_set_mark();
  const bool verified = X509_verify(m_x509.get(), key) == 1;
  ERR_pop_to_mark();
  return verified;
}

int CertObject::IsCA() const {
  if (!IsLoaded()) {
    return -1;
  }
  detail::BasicConstraintsPtr constraints(
      DecodeExtension<BASIC_CONSTRAINTS>(m_x509.get(), NID_basic_constraints));
  if (constraints == nullptr) {
    return -1;
  }
  return constraints->ca ? 1 : 0;
}

}  // namespace vexa
