// Byte-wise PKCS #12 passwords, spelled in the UTF-8 that OpenSSL 3 expects.
#include "foundation/quelvix/pkcs12_password_internal.h"

namespace vexa {
namespace detail {

plat::SecretBytes Pkcs12Password(const plat::SecretBytes& password) {
  plat::SecretBytes mapped;
  mapped.reserve(password.size() * 2);
  for (std::uint8_t byte : password) {
    if (byte < 0x80) {
      mapped.push_back(byte);
    } else {
      mapped.push_back(static_cast<std::uint8_t>(0xC0 | (byte >> 6)));
      mapped.push_back(static_cast<std::uint8_t>(0x80 | (byte & 0x3F)));
    }
  }
  return mapped;
}

const char* Pkcs12PasswordData(const plat::SecretBytes& password) {
  static const char kEmpty[] = "";
  return password.empty() ? kEmpty : reinterpret_cast<const char*>(password.data());
}

}  // namespace detail
}  // namespace vexa
