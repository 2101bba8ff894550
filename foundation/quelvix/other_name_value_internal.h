// The reader of the private value that the system's certificates carry in an otherName of the
// subject-alternative-name extension: SEQUENCE { type-id OBJECT IDENTIFIER, value [0] EXPLICIT
// OCTET STRING }.
#pragma once

#include <cstddef>
#include <string>

#include <openssl/x509v3.h>

namespace vexa {
namespace detail {

// The content bytes of the OCTET STRING inside name's value. The type identifier is read but not
// compared with anything. Returns "" when the value is empty. When the structure does not match
// (the element after the type identifier is not [0], it does not hold an OCTET STRING, or
// anything is left over), returns "" and records an ASN.1 decoding error naming the source
// "anydef" in OpenSSL's error queue, where callers that trace certificate problems look for it.
std::string ReadOtherNameValue(const OTHERNAME* name);

// The same over the DER of the otherName structure (universal SEQUENCE tag).
std::string ReadOtherNameValueDer(const unsigned char* der, std::size_t size);

}  // namespace detail
}  // namespace vexa
