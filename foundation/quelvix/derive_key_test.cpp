// The key derivation against pinned keys (OpenSSL's TLS1-PRF; Python's hmac for empty data) and
// against OpenSSL's TLS1-PRF for random inputs of every secret length parity.
#include "foundation/quelvix/derive_key.h"

#include <random>
#include <string>

#include <openssl/core_names.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <gtest/gtest.h>

#include "foundation/quelvix/testing/known_answer_file.h"

namespace vexa {
namespace {

using testing::FromHex;
using testing::ToHex;

// OpenSSL's TLS 1.0 PRF with secret = label || seed and seed = data; "" when it fails.
std::string OpenSslPrf(const std::string& data, const std::string& label, const std::string& seed) {
  EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "TLS1-PRF", nullptr);
  EVP_KDF_CTX* ctx = kdf != nullptr ? EVP_KDF_CTX_new(kdf) : nullptr;
  EVP_KDF_free(kdf);
  if (ctx == nullptr) {
    return std::string();
  }
  std::string secret = label + seed;
  std::string prf_seed = data;
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, const_cast<char*>("MD5-SHA1"), 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SECRET, &secret[0], secret.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SEED, &prf_seed[0], prf_seed.size()),
      OSSL_PARAM_construct_end()};
  unsigned char out[kDerivedKeyBytes];
  const bool ok = EVP_KDF_derive(ctx, out, sizeof(out), params) == 1;
  EVP_KDF_CTX_free(ctx);
  return ok ? std::string(reinterpret_cast<char*>(out), sizeof(out)) : std::string();
}

TEST(DeriveKeyTest, MatchesPinnedKeysInBothForms) {
  const auto rows = testing::ReadKnownAnswers("derive_key.txt");
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 4u);
    const std::string data = FromHex(row[0]);
    const std::string label = FromHex(row[1]);
    const std::string seed = FromHex(row[2]);
    SCOPED_TRACE("label '" + label + "', " + std::to_string(data.size()) + " data bytes");
    EXPECT_EQ(ToHex(DeriveKey(data, label, seed)), row[3]);
    const plat::SecretBytes secret = DeriveKey(plat::SecretFrom(data.data(), data.size()), label,
                                               plat::SecretFrom(seed.data(), seed.size()));
    EXPECT_EQ(ToHex(plat::RevealCopy(secret)), row[3]);
  }
}

TEST(DeriveKeyTest, AgreesWithOpenSslPrfForRandomInputs) {
  const unsigned seed_value = std::random_device()();
  SCOPED_TRACE("random seed " + std::to_string(seed_value));
  std::mt19937 random(seed_value);
  auto bytes = [&random](std::size_t n) {
    std::string s(n, '\0');
    for (char& c : s) {
      c = static_cast<char>(random());
    }
    return s;
  };
  for (int round = 0; round < 40; ++round) {
    // Label lengths 0..24 with a 36-byte seed give secrets of both parities.
    const std::string data = bytes(1 + random() % 80);
    const std::string label = bytes(round % 25);
    const std::string seed = bytes(round % 3 == 0 ? 36 : random() % 50);
    const std::string expected = OpenSslPrf(data, label, seed);
    ASSERT_EQ(expected.size(), kDerivedKeyBytes);
    EXPECT_EQ(ToHex(DeriveKey(data, label, seed)), ToHex(expected))
        << "label " << label.size() << " bytes, seed " << seed.size() << " bytes";
  }
}

TEST(DeriveKeyTest, TheSecretIsLabelAndSeedNotData) {
  const std::string data = "123456password";
  const std::string label = "bowl hat";
  std::string seed;
  for (char c = 'A'; c < 'A' + 36; ++c) {
    seed.push_back(c);
  }
  const std::string key = DeriveKey(data, label, seed);
  EXPECT_EQ(key.size(), kDerivedKeyBytes);
  EXPECT_NE(DeriveKey(label + seed, data, ""), key);
  EXPECT_NE(DeriveKey(data, label, seed.substr(0, 35)), key);
  EXPECT_NE(DeriveKey(data + "x", label, seed), key);
}

}  // namespace
}  // namespace vexa
