// The PKCS #12 password rule of the system's backups: each password byte is one character, so
// the byte b becomes the BMP unit 00 b (RFC 7292, appendix B.1). OpenSSL 3 reads a password as
// UTF-8 whenever its bytes happen to be valid UTF-8 (a GBK password often is), so every byte is
// handed over as the UTF-8 encoding of U+00b, which OpenSSL turns back into exactly 00 b.
#pragma once

#include "platform/base/secret_bytes.h"

namespace vexa {
namespace detail {

// The password in the form OpenSSL's PKCS #12 calls must be given. ASCII stays as it is.
plat::SecretBytes Pkcs12Password(const plat::SecretBytes& password);

// The pointer to hand to OpenSSL with the length password.size(): never null, since OpenSSL
// reads a null password as "no password", which derives another key than the empty one.
const char* Pkcs12PasswordData(const plat::SecretBytes& password);

}  // namespace detail
}  // namespace vexa
