// The user key scheme over the toolkit's HMAC, key derivation and DES-OFB cipher.
#include "identity/store/user_key_scheme.h"

#include <climits>
#include <cstring>

#include "foundation/quelvix/cipher_object.h"
#include "foundation/quelvix/derive_key.h"
#include "foundation/quelvix/digest.h"
#include "foundation/quelvix/toolkit_settings.h"
#include "identity/store/user_record.h"

namespace vexa {

// Takes the password up to its first NUL or kMaxPasswordBytes, whichever comes first; for example,
// "abc\0xyz" gives "abc".
plat::SecretBytes PasswordText(const plat::SecretBytes& password) {
  std::size_t length = 0;
  while (length < password.size() && length < kMaxPasswordBytes && password[length] != 0) {
    ++length;
  }
  return plat::SecretBytes(password.begin(), password.begin() + length);
}

PasswordKeys DerivePasswordKeys(const std::string& user_no, const plat::SecretBytes& password,
                                const plat::SecretBytes& store_key,
                                const std::string& user_key_label) {
  // Cutting at the first NUL makes a NUL-padded number field give the same secret as the bare
  // number.
  const std::string number = user_no.substr(0, user_no.find('\0'));
  const plat::SecretBytes text = PasswordText(password);
  plat::SecretBytes secret;
  secret.reserve(number.size() + text.size());
  secret.insert(secret.end(), number.begin(), number.end());
  secret.insert(secret.end(), text.begin(), text.end());
  PasswordKeys keys;
  // Both values are keyed by the store key over the number followed by the password, so either
  // part changing changes both.
  keys.check_value = HmacMd5(secret, store_key);
  keys.user_key = DeriveKey(secret, user_key_label, store_key);
  return keys;
}

plat::SecretBytes DesOfb8(const plat::SecretBytes& key, const std::uint8_t* data, std::size_t n) {
  // An empty input gives an empty result, and so does one over INT_MAX, because the cipher call
  // takes an int length.
  if (n == 0 || n > static_cast<std::size_t>(INT_MAX)) {
    return plat::SecretBytes();
  }
  CipherObject cipher(CIPHER_DES, key);
  // The same IV the personal security environment unwraps with.
  cipher.SetIv(CipherIv());
  plat::SecretBytes out(n);
  const int length = static_cast<int>(n);
  // A short count from the cipher gives an empty result instead of partial output.
  if (CipherEncryptBuf(&cipher, data, out.data(), length, CIPHER_MODE_OFB) != length) {
    return plat::SecretBytes();
  }
  return out;
}

plat::SecretBytes MakeUserNoHash(const PasswordKeys& keys) {
  return DesOfb8(keys.user_key, keys.check_value.data(), keys.check_value.size());
}

bool UserNoHashMatches(const PasswordKeys& keys, const plat::SecretBytes& stored) {
  // Sizes are checked first, so ConstantTimeEqual always compares exactly kUserNoHashBytes bytes.
  if (stored.size() != kUserNoHashBytes || keys.check_value.size() != kUserNoHashBytes) {
    return false;
  }
  // OFB applies the same XOR both ways, so decrypting is the same DesOfb8 call used to make the
  // hash.
  const plat::SecretBytes decrypted = DesOfb8(keys.user_key, stored.data(), stored.size());
  return decrypted.size() == kUserNoHashBytes &&
         plat::ConstantTimeEqual(decrypted.data(), keys.check_value.data(), kUserNoHashBytes);
}

plat::SecretBytes KeyProtectionKey(const plat::SecretBytes& user_key,
                                   const plat::SecretBytes& store_key) {
  return DeriveKey(user_key, KeyProtectionLabel(), store_key);
}

plat::SecretBytes WrapPrivateKey(const plat::SecretBytes& user_key,
                                 const plat::SecretBytes& store_key,
                                 const plat::SecretBytes& key_der) {
  // Wrapping and unwrapping are the same DesOfb8 call under the derived key; only the input
  // differs.
  return DesOfb8(KeyProtectionKey(user_key, store_key), key_der.data(), key_der.size());
}

plat::SecretBytes UnwrapPrivateKey(const plat::SecretBytes& user_key,
                                   const plat::SecretBytes& store_key,
                                   const plat::SecretBytes& stored) {
  return DesOfb8(KeyProtectionKey(user_key, store_key), stored.data(), stored.size());
}

}  // namespace vexa
