// The toolkit's holder of one RSA key, public or private, loaded from and dumped to its PKCS #1
// DER encoding (RSAPublicKey or RSAPrivateKey, RFC 8017 appendix A.1), and the check that a
// private and a public key belong together.
#pragma once

#include <memory>
#include <string>

#include <openssl/types.h>

#include "platform/base/secret_bytes.h"

namespace vexa {

namespace detail {
class KeyOperationCache;
}  // namespace detail

constexpr int KEY_ALG_RSA = 257;
// Counts as a valid algorithm in IsValid, but Load refuses it.
constexpr int KEY_ALG_RESERVED = 258;
// Load accepts it and loads nothing.
constexpr int KEY_ALG_NONE = 266;

constexpr int KEY_PUBLIC = 1;
constexpr int KEY_PRIVATE = 2;

// Load refuses a longer DER input with -1.
constexpr std::size_t kMaxKeyDerBytes = 4096;

// One RSA key. Not copyable; used by one thread at a time (signing and verifying with it
// included: they reuse engine contexts kept in the object).
class KeyObject {
 public:
  // An empty object with the given ids; when der has at least 2 bytes it is loaded at once
  // (Load with the same ids; a failure leaves the object empty, see Load and LastError).
  KeyObject(int alg, int kind, const std::string& der);
  // The same with the DER already in wiping storage (a private key read from a store).
  KeyObject(int alg, int kind, const plat::SecretBytes& der);
  ~KeyObject();
  KeyObject(const KeyObject&) = delete;
  KeyObject& operator=(const KeyObject&) = delete;

  // Loads a PKCS #1 key.
  // - der longer than kMaxKeyDerBytes: -1, and the object is left exactly as it was.
  // - alg != 0: alg and kind replace the object's ids; alg == 0 keeps the object's own ids.
  // - KEY_ALG_RSA: the held key is freed first, then der is decoded as RSAPublicKey (kind 1)
  //   or RSAPrivateKey (kind 2). Returns L > 0, the length of the key's own encoding; bytes
  //   after the key in der are ignored.
  // - KEY_ALG_NONE: 0, nothing loaded.
  // - Every other failure (undecodable DER, a kind other than 1 or 2, another algorithm):
  //   0, no key held, and LastError() says why ("private key load err: <engine reason>").
  // Never throws.
  int Load(const std::string& der, int alg, int kind);
  int Load(const plat::SecretBytes& der, int alg, int kind);

  // Frees the held key. The ids stay.
  void Free();

  // The DER of the held key: RSAPublicKey for kind 1, RSAPrivateKey for kind 2.
  // On failure (no key, another kind, the encoder fails) the result is the single byte 0xFF,
  // never an empty string, and LastError() says why. Callers must test for that byte before
  // using the result as a key: Base64 of it is "/w==", which looks like data. Never throws.
  // For a private key the result is the secret key in ordinary memory; prefer DumpDer.
  std::string Dump();
  // The same DER in wiping storage. Returns false (out emptied) where Dump gives 0xFF.
  bool DumpDer(plat::SecretBytes* out);

  int GetAlg() const { return m_alg; }
  int GetKind() const { return m_kind; }
  // The RSA key inside the held key, owned by this object; null when none is held.
  RSA* GetRsa() const { return m_rsa; }
  // The held key, owned by this object; null when none is held.
  EVP_PKEY* GetPkey() const { return m_pkey.get(); }

  // A key is held and the algorithm id is KEY_ALG_RSA or KEY_ALG_RESERVED.
  bool IsValid() const;

  // This object's kind when both objects hold RSA keys (algorithm KEY_ALG_RSA), one public and
  // one private, and CheckRsaKeyPair says they belong together; otherwise 0. Throws
  // CAppException "bn_mul error" when the big-number engine cannot multiply.
  int MatchKey(KeyObject* other);

  // Why the last Load or Dump failed; empty after a success.
  const std::string& LastError() const { return m_last_error; }

  // Engine contexts that SignData and VerifyData prepare for this key and keep until the key
  // changes; not for other callers.
  detail::KeyOperationCache& OperationCache();

 private:
  int LoadBytes(const unsigned char* der, std::size_t size, int alg, int kind);
  void Fail(const std::string& reason);

  int m_alg;
  int m_kind;
  plat::SecretBytes m_der;  // the loaded key's own bytes; secret for a private key
  struct PkeyFree {
    void operator()(EVP_PKEY* pkey) const;
  };

  RSA* m_rsa = nullptr;  // borrowed from m_pkey
  std::unique_ptr<EVP_PKEY, PkeyFree> m_pkey;
  std::unique_ptr<detail::KeyOperationCache> m_operation_cache;  // made on first use
  std::string m_last_error;
};

// True when privateKey and publicKey are the two halves of one RSA key:
// - privateKey has d, p and q; p and q pass a probabilistic primality test; p * q == n;
// - publicKey has n and e (a key with d is checked like privateKey);
// - both moduli are equal;
// - d(private) * e(public) == 1 mod lcm(p - 1, q - 1).
// The private key's own e is not compared. Either pointer may be null (false).
// Throws CAppException "bn_mul error" when a multiplication fails in the engine; any other
// engine failure gives false.
bool CheckRsaKeyPair(const RSA* privateKey, const RSA* publicKey);

}  // namespace vexa
