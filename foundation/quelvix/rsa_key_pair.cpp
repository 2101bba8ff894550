// The check that an RSA private key and an RSA public key are halves of one key pair, used to
// tell whether a certificate belongs to a stored private key. Reads the RSA numbers through
// the RSA accessors that OpenSSL 3.0 marks deprecated, as the key object holds an RSA key.
#define OPENSSL_API_COMPAT 0x10100000L

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/rsa.h>

#include "foundation/app_exception.h"
#include "foundation/quelvix/key_object.h"
#include "foundation/quelvix/openssl_internal.h"

namespace vexa {
namespace {

// The single-key test. A key with a private exponent must carry primes p and q with
// p * q == n; a key without one needs only n and e.
bool KeyIsSound(const RSA* rsa, BN_CTX* ctx) {
  const BIGNUM* n = nullptr;
  const BIGNUM* e = nullptr;
  const BIGNUM* d = nullptr;
  RSA_get0_key(rsa, &n, &e, &d);
  if (d == nullptr) {
    return n != nullptr && e != nullptr;
  }
  const BIGNUM* p = nullptr;
  const BIGNUM* q = nullptr;
  RSA_get0_factors(rsa, &p, &q);
  if (n == nullptr || p == nullptr || q == nullptr) {
    return false;
  }
  // BN_check_prime runs at least 64 Miller-Rabin rounds, more than the 5 the check asks for.
  if (BN_check_prime(p, ctx, nullptr) != 1 || BN_check_prime(q, ctx, nullptr) != 1) {
    ERR_clear_error();
    return false;
  }
  BN_CTX_start(ctx);
  BIGNUM* product = BN_CTX_get(ctx);
  if (product == nullptr || BN_mul(product, p, q, ctx) != 1) {
    BN_CTX_end(ctx);
    throw CAppException(detail::WithOpenSslErrors("bn_mul error"));
  }
  const bool equal = BN_cmp(product, n) == 0;
  BN_CTX_end(ctx);
  return equal;
}

// d(private) * e(public) == 1 mod lcm(p - 1, q - 1). Any engine failure is a mismatch.
bool ExponentsMatch(const RSA* private_key, const RSA* public_key, BN_CTX* ctx) {
  const BIGNUM* d = nullptr;
  const BIGNUM* p = nullptr;
  const BIGNUM* q = nullptr;
  const BIGNUM* e = nullptr;
  RSA_get0_key(private_key, nullptr, nullptr, &d);
  RSA_get0_factors(private_key, &p, &q);
  RSA_get0_key(public_key, nullptr, &e, nullptr);
  if (d == nullptr || p == nullptr || q == nullptr || e == nullptr) {
    return false;
  }
  // The pool clears every number it hands out when it is freed: these derive from the primes.
  BN_CTX_start(ctx);
  BIGNUM* p1 = BN_CTX_get(ctx);
  BIGNUM* q1 = BN_CTX_get(ctx);
  BIGNUM* gcd = BN_CTX_get(ctx);
  BIGNUM* product = BN_CTX_get(ctx);
  BIGNUM* lambda = BN_CTX_get(ctx);
  BIGNUM* rest = BN_CTX_get(ctx);
  BIGNUM* result = BN_CTX_get(ctx);
  const bool computed = result != nullptr && BN_sub(p1, p, BN_value_one()) == 1 &&
                        BN_sub(q1, q, BN_value_one()) == 1 && BN_gcd(gcd, p1, q1, ctx) == 1 &&
                        BN_mul(product, p1, q1, ctx) == 1 &&
                        BN_div(lambda, rest, product, gcd, ctx) == 1 && !BN_is_zero(lambda) &&
                        BN_mod_mul(result, d, e, lambda, ctx) == 1;
  const bool match = computed && BN_is_one(result);
  BN_CTX_end(ctx);
  ERR_clear_error();
  return match;
}

}  // namespace

bool CheckRsaKeyPair(const RSA* privateKey, const RSA* publicKey) {
  if (privateKey == nullptr || publicKey == nullptr) {
    return false;
  }
  detail::BnCtxPtr ctx(BN_CTX_new());
  if (!ctx) {
    ERR_clear_error();
    return false;
  }
  if (!KeyIsSound(privateKey, ctx.get()) || !KeyIsSound(publicKey, ctx.get())) {
    return false;
  }
  const BIGNUM* private_n = nullptr;
  const BIGNUM* public_n = nullptr;
  RSA_get0_key(privateKey, &private_n, nullptr, nullptr);
  RSA_get0_key(publicKey, &public_n, nullptr, nullptr);
  if (private_n == nullptr || public_n == nullptr || BN_cmp(private_n, public_n) != 0) {
    return false;
  }
  return ExponentsMatch(privateKey, publicKey, ctx.get());
}

}  // namespace vexa
