// The key object with keys made by `openssl genrsa`: loading, dumping byte for byte, refusing
// bad DER, and the key-pair check, including a key whose p is not prime but multiplies out.
#define OPENSSL_API_COMPAT 0x10100000L

#include "foundation/quelvix/key_object.h"

#include <memory>
#include <string>

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/rsa.h>
#include <gtest/gtest.h>

#include "foundation/quelvix/testing/openssl_cli_fixture.h"

namespace vexa {
namespace {

using testing::SharedRsaKeys;

std::string PrivateDer(const char* name) {
  return SharedRsaKeys().ReadFile(std::string(name) + ".der");
}
std::string PublicDer(const char* name) {
  return SharedRsaKeys().ReadFile(std::string(name) + ".pub.der");
}

TEST(KeyObjectTest, LoadsAndDumpsOpenSslKeysByteForByte) {
  for (const char* name : {"a", "small"}) {
    for (int kind : {KEY_PUBLIC, KEY_PRIVATE}) {
      const std::string der = kind == KEY_PUBLIC ? PublicDer(name) : PrivateDer(name);
      ASSERT_GT(der.size(), 2u);
      SCOPED_TRACE(std::string(name) + " kind " + std::to_string(kind));
      KeyObject key(KEY_ALG_RSA, kind, der);
      EXPECT_TRUE(key.IsValid()) << key.LastError();
      EXPECT_NE(key.GetRsa(), nullptr);
      EXPECT_NE(key.GetPkey(), nullptr);
      EXPECT_EQ(key.Dump(), der);
      plat::SecretBytes dumped;
      EXPECT_TRUE(key.DumpDer(&dumped));
      EXPECT_EQ(plat::RevealCopy(dumped), der);
      EXPECT_EQ(key.Load(der, 0, 0), static_cast<int>(der.size()));  // alg 0: own ids
      EXPECT_EQ(key.GetKind(), kind);
    }
  }
}

TEST(KeyObjectTest, TrailingBytesAreLeftOut) {
  const std::string der = PrivateDer("a");
  KeyObject key(KEY_ALG_RSA, KEY_PRIVATE, std::string());
  EXPECT_EQ(key.Load(der + "trailing", KEY_ALG_RSA, KEY_PRIVATE), static_cast<int>(der.size()));
  EXPECT_EQ(key.Dump(), der);

  const std::string filled = der + std::string(kMaxKeyDerBytes - der.size(), 'x');
  EXPECT_EQ(key.Load(filled, KEY_ALG_RSA, KEY_PRIVATE), static_cast<int>(der.size()));
}

TEST(KeyObjectTest, OversizedInputChangesNothing) {
  const std::string der = PrivateDer("a");
  KeyObject key(KEY_ALG_RSA, KEY_PRIVATE, der);
  ASSERT_TRUE(key.IsValid());
  EXPECT_EQ(key.Load(std::string(kMaxKeyDerBytes + 1, '0'), KEY_ALG_RSA, KEY_PUBLIC), -1);
  EXPECT_TRUE(key.IsValid());
  EXPECT_EQ(key.GetKind(), KEY_PRIVATE);
  EXPECT_EQ(key.Dump(), der);
}

TEST(KeyObjectTest, BadDerLeavesNoKeyAndDumpsTheFailureByte) {
  const std::string good = PrivateDer("a");
  std::string wrong_tag = good;
  wrong_tag[0] = 0x31;
  std::string long_length = good;
  long_length[2] = static_cast<char>(0x7F);
  const std::string cases[] = {PublicDer("a"),  // a public key is no RSAPrivateKey
                               wrong_tag, long_length, std::string(300, '\x30'),
                               std::string("\x30\x00", 2)};
  for (const std::string& bad : cases) {
    KeyObject key(KEY_ALG_RSA, KEY_PRIVATE, good);
    EXPECT_EQ(key.Load(bad, KEY_ALG_RSA, KEY_PRIVATE), 0);
    EXPECT_FALSE(key.IsValid());
    EXPECT_EQ(key.GetPkey(), nullptr);
    EXPECT_EQ(key.LastError().rfind("private key load err", 0), 0u) << key.LastError();
    EXPECT_EQ(key.Dump(), std::string(1, '\xFF'));
    EXPECT_EQ(key.LastError(), "key is not validate for dump");
    EXPECT_EQ(ERR_peek_error(), 0u) << "stale engine error left behind";
  }
  // Every truncation of a private and of a public key.
  for (int kind : {KEY_PUBLIC, KEY_PRIVATE}) {
    const std::string der = kind == KEY_PUBLIC ? PublicDer("a") : good;
    for (std::size_t size = 0; size < der.size(); ++size) {
      KeyObject key(KEY_ALG_RSA, kind, std::string());
      ASSERT_EQ(key.Load(der.substr(0, size), KEY_ALG_RSA, kind), 0) << size;
      ASSERT_FALSE(key.IsValid());
    }
  }
}

TEST(KeyObjectTest, IdsDecideWhatLoads) {
  const std::string der = PublicDer("a");
  struct Case {
    int alg;
    int kind;
    const char* error;
  };
  const Case cases[] = {{KEY_ALG_NONE, KEY_PUBLIC, ""},
                        {KEY_ALG_RESERVED, KEY_PUBLIC, "key alg is not implemented"},
                        {300, KEY_PUBLIC, "key alg is not implemented"},
                        {KEY_ALG_RSA, 3, "key type error"}};
  for (const Case& c : cases) {
    KeyObject key(KEY_ALG_RSA, KEY_PUBLIC, der);
    EXPECT_EQ(key.Load(der, c.alg, c.kind), 0);
    EXPECT_FALSE(key.IsValid());
    EXPECT_EQ(key.GetAlg(), c.alg);
    EXPECT_EQ(key.LastError(), c.error);
  }
  KeyObject one_byte(KEY_ALG_RSA, KEY_PUBLIC, std::string("\x30"));
  EXPECT_FALSE(one_byte.IsValid());
  EXPECT_EQ(one_byte.LastError(), "");  // not even tried

  KeyObject freed(KEY_ALG_RSA, KEY_PUBLIC, der);
  freed.Free();
  EXPECT_EQ(freed.Dump(), std::string(1, '\xFF'));
  plat::SecretBytes out(3, 1);
  EXPECT_FALSE(freed.DumpDer(&out));
  EXPECT_TRUE(out.empty());
}

TEST(KeyObjectTest, MatchKeyNeedsTheTwoHalvesOfOneKey) {
  KeyObject a_private(KEY_ALG_RSA, KEY_PRIVATE, PrivateDer("a"));
  KeyObject a_public(KEY_ALG_RSA, KEY_PUBLIC, PublicDer("a"));
  KeyObject a_public2(KEY_ALG_RSA, KEY_PUBLIC, PublicDer("a"));
  KeyObject b_public(KEY_ALG_RSA, KEY_PUBLIC, PublicDer("b"));
  KeyObject b_private(KEY_ALG_RSA, KEY_PRIVATE, PrivateDer("b"));
  KeyObject empty(KEY_ALG_RSA, KEY_PUBLIC, std::string());
  EXPECT_EQ(a_private.MatchKey(&a_public), KEY_PRIVATE);
  EXPECT_EQ(a_public.MatchKey(&a_private), KEY_PUBLIC);
  EXPECT_EQ(a_private.MatchKey(&b_public), 0);
  EXPECT_EQ(b_private.MatchKey(&a_public), 0);
  EXPECT_EQ(a_public.MatchKey(&a_public2), 0);
  EXPECT_EQ(a_private.MatchKey(&empty), 0);
  EXPECT_EQ(a_private.MatchKey(nullptr), 0);

  KeyObject reserved(KEY_ALG_RSA, KEY_PUBLIC, PublicDer("a"));
  reserved.Load(PublicDer("a"), KEY_ALG_RESERVED, KEY_PUBLIC);
  EXPECT_EQ(a_private.MatchKey(&reserved), 0);
}

// RSA keys built from chosen factors, so that a composite "prime" can multiply out to n and
// satisfy the exponent equation: only the primality test can then reject it.
struct RsaDeleter {
  void operator()(RSA* rsa) const { RSA_free(rsa); }
};
using RsaPtr = std::unique_ptr<RSA, RsaDeleter>;
struct BnDeleter {
  void operator()(BIGNUM* bn) const { BN_free(bn); }
};
using BnPtr = std::unique_ptr<BIGNUM, BnDeleter>;

BnPtr Prime(int bits) {
  BnPtr prime(BN_new());
  EXPECT_EQ(BN_generate_prime_ex(prime.get(), bits, 0, nullptr, nullptr, nullptr), 1);
  return prime;
}

// Makes the private key (n, e, d, p, q) and its public half; false if e has no inverse.
bool BuildPair(const BIGNUM* p, const BIGNUM* q, RsaPtr* private_key, RsaPtr* public_key) {
  std::unique_ptr<BN_CTX, void (*)(BN_CTX*)> ctx(BN_CTX_new(), BN_CTX_free);
  BnPtr n(BN_new()), e(BN_new()), d(BN_new()), p1(BN_new()), q1(BN_new()), gcd(BN_new()),
      product(BN_new()), lambda(BN_new());
  BN_set_word(e.get(), 65537);
  BN_mul(n.get(), p, q, ctx.get());
  BN_sub(p1.get(), p, BN_value_one());
  BN_sub(q1.get(), q, BN_value_one());
  BN_gcd(gcd.get(), p1.get(), q1.get(), ctx.get());
  BN_mul(product.get(), p1.get(), q1.get(), ctx.get());
  BN_div(lambda.get(), nullptr, product.get(), gcd.get(), ctx.get());
  if (BN_mod_inverse(d.get(), e.get(), lambda.get(), ctx.get()) == nullptr) {
    ERR_clear_error();
    return false;
  }
  private_key->reset(RSA_new());
  public_key->reset(RSA_new());
  RSA_set0_key(public_key->get(), BN_dup(n.get()), BN_dup(e.get()), nullptr);
  RSA_set0_key(private_key->get(), n.release(), e.release(), d.release());
  RSA_set0_factors(private_key->get(), BN_dup(p), BN_dup(q));
  return true;
}

TEST(CheckRsaKeyPairTest, CompositeFactorFailsOnlyThePrimalityTest) {
  const BnPtr q = Prime(512);
  RsaPtr private_key, public_key;
  // Control: true primes pass.
  BnPtr p = Prime(512);
  while (!BuildPair(p.get(), q.get(), &private_key, &public_key)) {
    p = Prime(512);
  }
  EXPECT_TRUE(CheckRsaKeyPair(private_key.get(), public_key.get()));

  // A 512-bit composite in p's place, with n, d and e consistent with it.
  std::unique_ptr<BN_CTX, void (*)(BN_CTX*)> ctx(BN_CTX_new(), BN_CTX_free);
  BnPtr composite(BN_new());
  do {
    BN_mul(composite.get(), Prime(256).get(), Prime(256).get(), ctx.get());
  } while (!BuildPair(composite.get(), q.get(), &private_key, &public_key));
  EXPECT_FALSE(CheckRsaKeyPair(private_key.get(), public_key.get()));
}

TEST(CheckRsaKeyPairTest, RefusesIncompleteAndMismatchedKeys) {
  KeyObject a_private(KEY_ALG_RSA, KEY_PRIVATE, PrivateDer("a"));
  KeyObject a_public(KEY_ALG_RSA, KEY_PUBLIC, PublicDer("a"));
  KeyObject b_public(KEY_ALG_RSA, KEY_PUBLIC, PublicDer("b"));
  EXPECT_TRUE(CheckRsaKeyPair(a_private.GetRsa(), a_public.GetRsa()));
  EXPECT_FALSE(CheckRsaKeyPair(a_private.GetRsa(), b_public.GetRsa()));
  EXPECT_FALSE(CheckRsaKeyPair(a_public.GetRsa(), a_public.GetRsa()));  // no p, q, d
  EXPECT_FALSE(CheckRsaKeyPair(nullptr, a_public.GetRsa()));

  // d without its factors.
  RsaPtr no_factors(RSAPrivateKey_dup(a_private.GetRsa()));
  const BIGNUM* n = nullptr;
  const BIGNUM* e = nullptr;
  const BIGNUM* d = nullptr;
  RSA_get0_key(no_factors.get(), &n, &e, &d);
  RsaPtr bare(RSA_new());
  RSA_set0_key(bare.get(), BN_dup(n), BN_dup(e), BN_dup(d));
  EXPECT_FALSE(CheckRsaKeyPair(bare.get(), a_public.GetRsa()));
}

}  // namespace
}  // namespace vexa
