// Owners for the certificate, name and PKCS #12 objects of OpenSSL that the toolkit's
// certificate files hold, each freed with its own free function.
#pragma once

#include <memory>

#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "foundation/quelvix/openssl_internal.h"

namespace vexa {
namespace detail {

inline void FreePkcs7Stack(STACK_OF(PKCS7) * safes) { sk_PKCS7_pop_free(safes, PKCS7_free); }
inline void FreeSafeBagStack(STACK_OF(PKCS12_SAFEBAG) * bags) {
  sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
}

using X509Ptr = std::unique_ptr<X509, OpenSslDeleter<X509, X509_free>>;
using X509NamePtr = std::unique_ptr<X509_NAME, OpenSslDeleter<X509_NAME, X509_NAME_free>>;
using GeneralNamesPtr =
    std::unique_ptr<GENERAL_NAMES, OpenSslDeleter<GENERAL_NAMES, GENERAL_NAMES_free>>;
using BasicConstraintsPtr =
    std::unique_ptr<BASIC_CONSTRAINTS, OpenSslDeleter<BASIC_CONSTRAINTS, BASIC_CONSTRAINTS_free>>;
using CertificatePoliciesPtr =
    std::unique_ptr<CERTIFICATEPOLICIES,
                    OpenSslDeleter<CERTIFICATEPOLICIES, CERTIFICATEPOLICIES_free>>;
using OctetStringPtr =
    std::unique_ptr<ASN1_OCTET_STRING, OpenSslDeleter<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free>>;
using Pkcs12Ptr = std::unique_ptr<PKCS12, OpenSslDeleter<PKCS12, PKCS12_free>>;
using Pkcs7Ptr = std::unique_ptr<PKCS7, OpenSslDeleter<PKCS7, PKCS7_free>>;
using Pkcs7StackPtr = std::unique_ptr<STACK_OF(PKCS7), OpenSslDeleter<STACK_OF(PKCS7), FreePkcs7Stack>>;
using SafeBagPtr = std::unique_ptr<PKCS12_SAFEBAG, OpenSslDeleter<PKCS12_SAFEBAG, PKCS12_SAFEBAG_free>>;
using SafeBagStackPtr =
    std::unique_ptr<STACK_OF(PKCS12_SAFEBAG),
                    OpenSslDeleter<STACK_OF(PKCS12_SAFEBAG), FreeSafeBagStack>>;
// Frees the key bytes it holds after clearing them.
using Pkcs8Ptr =
    std::unique_ptr<PKCS8_PRIV_KEY_INFO,
                    OpenSslDeleter<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free>>;

// The content bytes of an ASN.1 string as stored (no character-set conversion).
inline std::string Asn1Bytes(const ASN1_STRING* value) {
  if (value == nullptr || ASN1_STRING_length(value) <= 0) {
    return std::string();
  }
  return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)),
                     static_cast<std::size_t>(ASN1_STRING_length(value)));
}

}  // namespace detail
}  // namespace vexa
