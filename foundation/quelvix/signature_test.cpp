// Signatures interoperate with `openssl dgst` in both directions, and refusals (wrong key kind,
// digest id, tampered signature) come out as the callers expect.
#define OPENSSL_API_COMPAT 0x10100000L

#include "foundation/quelvix/signature.h"

#include <string>

#include <openssl/bn.h>
#include <openssl/rsa.h>
#include <gtest/gtest.h>

#include "foundation/app_exception.h"
#include "foundation/quelvix/testing/openssl_cli_fixture.h"

namespace vexa {
namespace {

using testing::OpenSslCli;
using testing::SharedRsaKeys;

const std::string kData = std::string("login token\0with a NUL and more", 31);

struct DigestCase {
  int digest;
  const char* cli_name;
};
const DigestCase kDigests[] = {{DIGEST_SHA1, "sha1"}, {DIGEST_MD5, "md5"}};

bool Verify(KeyObject& key, const std::string& data, const std::string& sig, int digest) {
  return VerifyData(&key, data.data(), static_cast<int>(data.size()), sig.data(),
                    static_cast<int>(sig.size()), digest);
}

TEST(SignatureTest, OpenSslVerifiesOursAndMakesTheSameBytes) {
  const OpenSslCli& cli = SharedRsaKeys();
  cli.WriteFile("data", kData);
  for (const char* name : {"a", "small"}) {
    KeyObject key(KEY_ALG_RSA, KEY_PRIVATE, cli.ReadFile(std::string(name) + ".der"));
    for (const DigestCase& d : kDigests) {
      SCOPED_TRACE(std::string(name) + " " + d.cli_name);
      const std::string sig = SignData(&key, kData, d.digest);
      ASSERT_EQ(sig.size(), static_cast<std::size_t>(RSA_size(key.GetRsa())));
      cli.WriteFile("ours.sig", sig);
      const std::string dgst = std::string("dgst -") + d.cli_name;
      EXPECT_EQ(cli.Run(dgst + " -verify " + name + ".pub.pem -signature ours.sig data"), 0);
      // PKCS #1 v1.5 signatures are deterministic: OpenSSL's must be the same bytes.
      ASSERT_EQ(cli.Run(dgst + " -sign " + name + ".pem -out theirs.sig data"), 0);
      EXPECT_EQ(cli.ReadFile("theirs.sig"), sig);
    }
  }
  // The command line's check is no rubber stamp.
  KeyObject key(KEY_ALG_RSA, KEY_PRIVATE, cli.ReadFile("a.der"));
  cli.WriteFile("ours.sig", SignData(&key, kData + "x", DIGEST_SHA1));
  EXPECT_NE(cli.Run("dgst -sha1 -verify a.pub.pem -signature ours.sig data"), 0);
}

TEST(SignatureTest, AcceptsOpenSslSignaturesAndRejectsTamperedOnes) {
  const OpenSslCli& cli = SharedRsaKeys();
  cli.WriteFile("data", kData);
  KeyObject key(KEY_ALG_RSA, KEY_PUBLIC, cli.ReadFile("a.pub.der"));
  for (const DigestCase& d : kDigests) {
    SCOPED_TRACE(d.cli_name);
    ASSERT_EQ(cli.Run(std::string("dgst -") + d.cli_name + " -sign a.pem -out cli.sig data"), 0);
    const std::string sig = cli.ReadFile("cli.sig");
    EXPECT_TRUE(Verify(key, kData, sig, d.digest));
    EXPECT_FALSE(Verify(key, kData, sig, d.digest == DIGEST_MD5 ? DIGEST_SHA1 : DIGEST_MD5));
    EXPECT_FALSE(Verify(key, kData.substr(1), sig, d.digest));
    std::string flipped = sig;
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x10);
    EXPECT_FALSE(Verify(key, kData, flipped, d.digest));
    EXPECT_FALSE(Verify(key, kData, sig.substr(1), d.digest));
    EXPECT_FALSE(Verify(key, kData, sig + "x", d.digest));
    EXPECT_FALSE(Verify(key, kData, "", d.digest));
  }
}

TEST(SignatureTest, ReloadedKeyObjectSignsWithItsNewKey) {
  const OpenSslCli& cli = SharedRsaKeys();
  KeyObject signer(KEY_ALG_RSA, KEY_PRIVATE, cli.ReadFile("a.der"));
  KeyObject checker(KEY_ALG_RSA, KEY_PUBLIC, cli.ReadFile("a.pub.der"));
  ASSERT_TRUE(Verify(checker, kData, SignData(&signer, kData, DIGEST_SHA1), DIGEST_SHA1));
  ASSERT_GT(signer.Load(cli.ReadFile("b.der"), KEY_ALG_RSA, KEY_PRIVATE), 0);
  ASSERT_GT(checker.Load(cli.ReadFile("b.pub.der"), KEY_ALG_RSA, KEY_PUBLIC), 0);
  const std::string sig = SignData(&signer, kData, DIGEST_SHA1);
  EXPECT_TRUE(Verify(checker, kData, sig, DIGEST_SHA1));
  KeyObject a_public(KEY_ALG_RSA, KEY_PUBLIC, cli.ReadFile("a.pub.der"));
  EXPECT_FALSE(Verify(a_public, kData, sig, DIGEST_SHA1));
}

TEST(SignatureTest, KeysOfTheWrongKindGiveEmptyOrFalseWithoutThrowing) {
  const OpenSslCli& cli = SharedRsaKeys();
  KeyObject public_key(KEY_ALG_RSA, KEY_PUBLIC, cli.ReadFile("a.pub.der"));
  KeyObject private_key(KEY_ALG_RSA, KEY_PRIVATE, cli.ReadFile("a.der"));
  KeyObject empty(KEY_ALG_RSA, KEY_PRIVATE, std::string());
  EXPECT_EQ(SignData(&public_key, kData, DIGEST_SHA1), "");
  EXPECT_EQ(SignData(&empty, kData, DIGEST_SHA1), "");
  EXPECT_EQ(SignData(nullptr, kData, DIGEST_SHA1), "");
  const std::string sig = SignData(&private_key, kData, DIGEST_SHA1);
  EXPECT_FALSE(Verify(private_key, kData, sig, DIGEST_SHA1));
  EXPECT_FALSE(VerifyData(&public_key, kData.data(), -1, sig.data(), 128, DIGEST_SHA1));
  EXPECT_FALSE(VerifyData(&public_key, nullptr, 5, sig.data(), 128, DIGEST_SHA1));
  EXPECT_FALSE(VerifyData(nullptr, kData.data(), 5, sig.data(), 128, DIGEST_SHA1));
}

TEST(SignatureTest, UnknownDigestIdThrows) {
  const OpenSslCli& cli = SharedRsaKeys();
  KeyObject public_key(KEY_ALG_RSA, KEY_PUBLIC, cli.ReadFile("a.pub.der"));
  KeyObject private_key(KEY_ALG_RSA, KEY_PRIVATE, cli.ReadFile("a.der"));
  for (int digest : {0, 768, 771}) {
    try {
      SignData(&private_key, kData, digest);
      ADD_FAILURE() << "SignData took digest " << digest;
    } catch (const CAppException& e) {
      EXPECT_EQ(e.GetMsg(), "md alg err");
    }
    try {
      Verify(public_key, kData, "sig", digest);
      ADD_FAILURE() << "VerifyData took digest " << digest;
    } catch (const CAppException& e) {
      EXPECT_EQ(e.GetMsg(), "md alg err");
    }
  }
}

TEST(SignatureTest, RefusesToSignBeyondTheSignatureLimit) {
  // A private key of 8200 bits whose DER still fits the key object: only n and d are real
  // sized numbers. No signature of it may be made.
  BIGNUM* n = BN_new();
  BIGNUM* d = BN_new();
  BIGNUM* exponent = BN_new();
  ASSERT_EQ(BN_rand(n, 8200, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ODD), 1);
  ASSERT_EQ(BN_rand(d, 8190, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY), 1);
  BN_set_word(exponent, 65537);
  RSA* rsa = RSA_new();
  RSA_set0_key(rsa, n, exponent, d);
  BIGNUM* numbers[5];
  for (BIGNUM*& number : numbers) {
    number = BN_new();
    BN_set_word(number, 3);
  }
  RSA_set0_factors(rsa, numbers[0], numbers[1]);
  RSA_set0_crt_params(rsa, numbers[2], numbers[3], numbers[4]);
  unsigned char* der = nullptr;
  const int length = i2d_RSAPrivateKey(rsa, &der);
  RSA_free(rsa);
  ASSERT_GT(length, 0);
  const std::string bytes(reinterpret_cast<char*>(der), static_cast<std::size_t>(length));
  OPENSSL_free(der);

  KeyObject key(KEY_ALG_RSA, KEY_PRIVATE, bytes);
  ASSERT_TRUE(key.IsValid()) << key.LastError();
  try {
    SignData(&key, kData, DIGEST_SHA1);
    ADD_FAILURE() << "signed with an 8200-bit modulus";
  } catch (const CAppException& e) {
    EXPECT_EQ(e.GetMsg(), "err evp sign length");
  }
}

}  // namespace
}  // namespace vexa
