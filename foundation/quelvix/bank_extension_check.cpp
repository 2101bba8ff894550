// The ordered tests of the private certificate value.
#include "foundation/quelvix/bank_extension_check.h"

#include <cstring>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "foundation/base64.h"

namespace vexa {
namespace {

constexpr int kValueChars = 64;
constexpr int kRecordBytes = 48;
constexpr int kPrefixBytes = 4;
constexpr unsigned char kFill = 0x25;  // "%"

bool Given(const char* text) { return text != nullptr && text[0] != '\0'; }

// The first kPrefixBytes of the digest of text; false when the digest is not available.
bool DigestPrefix(const EVP_MD* type, const char* text, unsigned char* prefix) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (type == nullptr || EVP_Digest(text, std::strlen(text), digest, &size, type, nullptr) != 1 ||
      size < static_cast<unsigned int>(kPrefixBytes)) {
    return false;
  }
  std::memcpy(prefix, digest, kPrefixBytes);
  return true;
}

bool PrefixEquals(const EVP_MD* type, const char* text, const unsigned char* stored) {
  unsigned char prefix[kPrefixBytes];
  return DigestPrefix(type, text, prefix) && CRYPTO_memcmp(prefix, stored, kPrefixBytes) == 0;
}

// 0 when code matches the stored digits, otherwise the check's result.
int CheckCode(const char* code, const unsigned char* record) {
  if (std::strlen(code) != 4) {
    return -2;
  }
  const unsigned nibbles[4] = {static_cast<unsigned>(record[1] >> 4), record[1] & 0x0Fu,
                               static_cast<unsigned>(record[2] >> 4), record[2] & 0x0Fu};
  char stored[4];
  for (int i = 0; i < 4; ++i) {
    if (nibbles[i] > 10) {
      return -2;
    }
    stored[i] = static_cast<char>(0x30 + nibbles[i]);
  }
  return std::memcmp(stored, code, 4) == 0 ? 0 : 2;
}

}  // namespace

int CheckBankExtension(const char* value, const char* code, const char* md5Text,
                       const char* sha1Text, const char* kind) {
  if (value == nullptr || std::strlen(value) < static_cast<std::size_t>(kValueChars)) {
    return -9;
  }
  unsigned char record[kRecordBytes];
  if (Base64Decode(value, kValueChars, reinterpret_cast<char*>(record), kRecordBytes) !=
      kRecordBytes) {
    return -9;
  }

  if (kind != nullptr) {
    if (kind[0] == '\0' || kind[1] != '\0') {
      return -1;
    }
    if (static_cast<unsigned char>(kind[0]) != record[0]) {
      return 1;
    }
    if (kind[0] == 'B') {
      return Given(code) ? CheckCode(code, record) : 0;
    }
    if (kind[0] != 'A') {
      return -1;
    }
  }

  if (Given(code)) {
    const int result = CheckCode(code, record);
    if (result != 0) {
      return result;
    }
  }
  if (Given(md5Text) && !PrefixEquals(EVP_md5(), md5Text, record + 3)) {
    return 3;
  }
  if (Given(sha1Text)) {
    if (sha1Text[1] == '\0') {
      return -4;
    }
    if (!PrefixEquals(EVP_sha1(), sha1Text, record + 7)) {
      return 4;
    }
  }
  for (int i = 11; i < kRecordBytes; ++i) {
    if (record[i] != kFill) {
      return 5;
    }
  }
  return 0;
}

}  // namespace vexa
