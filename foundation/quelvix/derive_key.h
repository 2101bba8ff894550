// The key derivation that turns a password or a user key, a fixed label and the installation's
// seed into the 48-byte keys of the user store and the personal security environment.
#pragma once

#include <cstddef>
#include <string>

#include "platform/base/secret_bytes.h"

namespace vexa {

constexpr std::size_t kDerivedKeyBytes = 48;

// The TLS 1.0 pseudo-random function (RFC 2246, section 5) cut to 48 bytes, with the secret
// S = label || seed and the hashed input T = data, exactly as the stored keys were made:
// P_MD5(first half of S, T) XOR P_SHA-1(second half of S, T), where for an odd length of S
// the halves share the middle byte. The order matters: the fixed label and the seed are the
// secret, the caller's data is what is hashed under it. Any data is taken, empty included.
// Throws CAppException (see HmacMd5) when the HMAC engine fails; it never returns a key
// other than the 48 bytes the stores expect.
std::string DeriveKey(const std::string& data, const std::string& label, const std::string& seed);
plat::SecretBytes DeriveKey(const plat::SecretBytes& data, const std::string& label,
                            const plat::SecretBytes& seed);

}  // namespace vexa
