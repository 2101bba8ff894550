// The keys that bind a user's password to the user's record: the check value stored (encrypted)
// as USERNOHASH, the password key K1 and the key-protection key under which PRVKEY is stored.
// Every stored user was made with exactly these derivations, so none of them may change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/secret_bytes.h"

namespace vexa {

// The default label of the password key. The identity settings may configure another one; a
// store written under one label cannot be read under another.
constexpr char kDefaultUserKeyLabel[] = "bowl hat";
// Passwords are kept to their first 16 bytes (before any NUL): the stored keys of every user
// were derived from that cut, so it stays exactly as it is, even inside a GBK character.
constexpr std::size_t kMaxPasswordBytes = 16;

// What proving a password gives: the check value C and the password key K1.
struct PasswordKeys {
  plat::SecretBytes check_value;  // HmacMd5(key S, data store key), 16 bytes
  plat::SecretBytes user_key;     // DeriveKey(S, user-key label, store key), 48 bytes
};

// The password as the keys see it: the bytes before the first NUL, cut to 16.
plat::SecretBytes PasswordText(const plat::SecretBytes& password);

// S = user number (up to its NUL) || PasswordText(password); then C and K1. Throws
// CAppException when the HMAC engine fails (see HmacMd5).
PasswordKeys DerivePasswordKeys(const std::string& user_no, const plat::SecretBytes& password,
                                const plat::SecretBytes& store_key,
                                const std::string& user_key_label = kDefaultUserKeyLabel);

// The USERNOHASH field content: C encrypted under K1 (16 bytes).
plat::SecretBytes MakeUserNoHash(const PasswordKeys& keys);
// True when the stored USERNOHASH decrypts under K1 to C. The comparison takes the same time
// wherever the bytes differ. False for a stored value of another length than 16.
bool UserNoHashMatches(const PasswordKeys& keys, const plat::SecretBytes& stored);

// KP = DeriveKey(user_key, key-protection label (a machine setting), store key).
plat::SecretBytes KeyProtectionKey(const plat::SecretBytes& user_key,
                                   const plat::SecretBytes& store_key);
// DES in 8-bit output feedback keyed with the first 8 bytes of key, from the configured IV;
// encrypting and decrypting are the same operation. Empty for an empty input and when the key
// is refused (shorter than 8 bytes).
plat::SecretBytes DesOfb8(const plat::SecretBytes& key, const std::uint8_t* data, std::size_t n);
// PRVKEY content from a private key's DER under KP derived from user_key, and back.
plat::SecretBytes WrapPrivateKey(const plat::SecretBytes& user_key,
                                 const plat::SecretBytes& store_key,
                                 const plat::SecretBytes& key_der);
plat::SecretBytes UnwrapPrivateKey(const plat::SecretBytes& user_key,
                                   const plat::SecretBytes& store_key,
                                   const plat::SecretBytes& stored);

}  // namespace vexa
