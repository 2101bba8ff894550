// Speed of the crypto toolkit's hot paths beside the same work done straight through the engine
// underneath (OpenSSL; libtomcrypt for RC5) in this process, both timed on the wall clock,
// medians: HMAC-MD5 and HMAC-SHA-1 with a key kept for many messages (keyed once, as `openssl
// speed -hmac` does) and as single MACs (keyed per call on both sides), MD5, RC5-CBC, and RSA-1024
// SHA-1 signing and verifying (digest, DigestInfo, the RSA operation). The store's DES-OFB8 record
// cipher, its key stream, RSA and HMAC at 16 bytes are also set beside `openssl speed` figures
// taken in the same run, our CPU time against its CPU time.
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <unistd.h>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <tomcrypt.h>

#include "bench/median_reporter.h"
#include "foundation/quelvix/block_fill.h"
#include "foundation/quelvix/cipher_object.h"
#include "foundation/quelvix/digest.h"
#include "foundation/quelvix/hmac_key.h"
#include "foundation/quelvix/key_object.h"
#include "foundation/quelvix/key_stream.h"
#include "foundation/quelvix/signature.h"

namespace {

constexpr std::size_t kRecordBytes = 3720;  // one user-store record
const std::string kStoreKey = "0123456789abcdefghijklmnopqrstuvwxyz";
const std::string kToken(36, 'T');  // the size OpenSSL's own RSA benchmark signs

// A 1024-bit key pair made once, as PKCS #1 DER.
struct KeyPair {
  std::string private_der;
  std::string public_der;
};

std::string Der(EVP_PKEY* pkey, int (*encode)(const EVP_PKEY*, unsigned char**)) {
  unsigned char* bytes = nullptr;
  const int length = encode(pkey, &bytes);
  std::string der = length > 0 ? std::string(reinterpret_cast<char*>(bytes), length) : "";
  OPENSSL_free(bytes);
  return der;
}

const KeyPair& Rsa1024() {
  static const KeyPair pair = [] {
    KeyPair made;
    EVP_PKEY* pkey = EVP_RSA_gen(1024);
    if (pkey != nullptr) {
      made.private_der = Der(pkey, i2d_PrivateKey);
      made.public_der = Der(pkey, i2d_PublicKey);
    }
    EVP_PKEY_free(pkey);
    return made;
  }();
  return pair;
}

void BM_DesOfb8Record(benchmark::State& state) {
  vexa::CipherObject cipher(vexa::CIPHER_DES, kStoreKey);
  std::vector<unsigned char> record(kRecordBytes, 0x5A);
  for (auto _ : state) {
    vexa::CipherEncryptBuf(&cipher, record.data(), record.data(), kRecordBytes,
                           vexa::CIPHER_MODE_OFB);
    benchmark::DoNotOptimize(record.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRecordBytes));
}
BENCHMARK(BM_DesOfb8Record)->Unit(benchmark::kNanosecond);

void BM_DesOfb8KeyStreamXor(benchmark::State& state) {
  vexa::CipherObject cipher(vexa::CIPHER_DES, kStoreKey);
  const vexa::KeyStream stream(&cipher, kRecordBytes);
  std::vector<unsigned char> record(kRecordBytes, 0x5A);
  for (auto _ : state) {
    stream.Apply(record.data(), record.data(), kRecordBytes);
    benchmark::DoNotOptimize(record.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRecordBytes));
}
BENCHMARK(BM_DesOfb8KeyStreamXor)->Unit(benchmark::kNanosecond);

void BM_Rsa1024Sha1Sign(benchmark::State& state) {
  vexa::KeyObject key(vexa::KEY_ALG_RSA, vexa::KEY_PRIVATE, Rsa1024().private_der);
  if (!key.IsValid()) {
    state.SkipWithError("no RSA key");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(vexa::SignData(&key, kToken, vexa::DIGEST_SHA1));
  }
}
BENCHMARK(BM_Rsa1024Sha1Sign)->Unit(benchmark::kNanosecond);

void BM_Rsa1024Sha1Verify(benchmark::State& state) {
  vexa::KeyObject private_key(vexa::KEY_ALG_RSA, vexa::KEY_PRIVATE, Rsa1024().private_der);
  vexa::KeyObject key(vexa::KEY_ALG_RSA, vexa::KEY_PUBLIC, Rsa1024().public_der);
  if (!key.IsValid() || !private_key.IsValid()) {
    state.SkipWithError("no RSA key");
    return;
  }
  const std::string sig = vexa::SignData(&private_key, kToken, vexa::DIGEST_SHA1);
  for (auto _ : state) {
    const bool ok = vexa::VerifyData(&key, kToken.data(), static_cast<int>(kToken.size()),
                                     sig.data(), static_cast<int>(sig.size()), vexa::DIGEST_SHA1);
    if (!ok) {
      state.SkipWithError("verification failed");
      break;
    }
  }
}
BENCHMARK(BM_Rsa1024Sha1Verify)->Unit(benchmark::kNanosecond);

// The same work as SignData / VerifyData done straight through OpenSSL in this process, timed
// the same way (wall clock, medians): per call the SHA-1 digest of the 36-byte token (EVP_Digest
// with the digest fetched once), then RSASSA-PKCS1-v1_5 over it (DigestInfo made or checked by
// the engine) through a context prepared once, as the key object keeps one.
void RunOpenSslBaseline(benchmark::State& state, bool sign) {
  const std::string& der = Rsa1024().private_der;
  const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
  EVP_PKEY* pkey = d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &cursor, static_cast<long>(der.size()));
  EVP_PKEY_CTX* ctx = pkey != nullptr ? EVP_PKEY_CTX_new(pkey, nullptr) : nullptr;
  EVP_MD* sha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
  unsigned char signature[512];
  std::size_t length = sizeof(signature);
  unsigned char hash[EVP_MAX_MD_SIZE];
  unsigned int hash_len = 0;
  const auto* token = reinterpret_cast<const unsigned char*>(kToken.data());
  bool ready = ctx != nullptr && sha1 != nullptr &&
               EVP_Digest(token, kToken.size(), hash, &hash_len, sha1, nullptr) == 1 &&
               EVP_PKEY_sign_init(ctx) == 1 &&
               EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
               EVP_PKEY_CTX_set_signature_md(ctx, sha1) == 1 &&
               EVP_PKEY_sign(ctx, signature, &length, hash, hash_len) == 1;
  if (ready && !sign) {
    ready = EVP_PKEY_verify_init(ctx) == 1 &&
            EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
            EVP_PKEY_CTX_set_signature_md(ctx, sha1) == 1;
  }
  if (!ready) {
    state.SkipWithError("OpenSSL baseline could not be prepared");
  } else {
    for (auto _ : state) {
      EVP_Digest(token, kToken.size(), hash, &hash_len, sha1, nullptr);
      if (sign) {
        std::size_t made = sizeof(signature);
        benchmark::DoNotOptimize(EVP_PKEY_sign(ctx, signature, &made, hash, hash_len));
      } else if (EVP_PKEY_verify(ctx, signature, length, hash, hash_len) != 1) {
        state.SkipWithError("OpenSSL baseline verification failed");
        break;
      }
    }
  }
  EVP_MD_free(sha1);
  EVP_PKEY_CTX_free(ctx);
  EVP_PKEY_free(pkey);
}
void BM_OpenSslRsa1024SignBaseline(benchmark::State& state) {
  RunOpenSslBaseline(state, true);
}
BENCHMARK(BM_OpenSslRsa1024SignBaseline)->Unit(benchmark::kNanosecond);

void BM_OpenSslRsa1024VerifyBaseline(benchmark::State& state) {
  RunOpenSslBaseline(state, false);
}
BENCHMARK(BM_OpenSslRsa1024VerifyBaseline)->Unit(benchmark::kNanosecond);

// Message sizes of the digest, MAC and RC5 benchmarks.
constexpr int kMessageSizes[] = {16, 1024, 8192};
// A key as long as the store's global key, under every call's MAC.
constexpr std::size_t kMacKeyBytes = 20;

plat::SecretBytes Filled(std::size_t n, std::uint8_t seed) {
  plat::SecretBytes bytes(n);
  for (std::size_t i = 0; i < n; ++i) {
    bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
  }
  return bytes;
}

// Ours, a key used for many messages, as `openssl speed -hmac` times it: the toolkit's keyed
// context made once for the key, then per call the message fed and the MAC written to a buffer.
void RunToolkitKeyedHmac(benchmark::State& state, vexa::HmacDigest digest) {
  vexa::HmacKey key(digest, Filled(kMacKeyBytes, 3));
  const plat::SecretBytes data = Filled(static_cast<std::size_t>(state.range(0)), 5);
  unsigned char out[EVP_MAX_MD_SIZE];
  for (auto _ : state) {
    key.Mac(data.data(), data.size(), out);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0)));
}
void BM_HmacMd5(benchmark::State& state) { RunToolkitKeyedHmac(state, vexa::HmacDigest::Md5); }
void BM_HmacSha1(benchmark::State& state) { RunToolkitKeyedHmac(state, vexa::HmacDigest::Sha1); }
BENCHMARK(BM_HmacMd5)->ArgsProduct({{16, 1024, 8192}});
BENCHMARK(BM_HmacSha1)->ArgsProduct({{16, 1024, 8192}});

// When OpenSSL's context is given the key.
enum class Keying { Once, EveryCall };

// OpenSSL's HMAC in this process: the MAC fetched and one context made once. Keyed once, it is
// what `openssl speed -hmac` does: digest and key set as parameters once, then per call
// EVP_MAC_init without a key (the key's states are reused), the message fed and the MAC taken.
// Keyed every call, EVP_MAC_init takes the key each time, as a single MAC needs.
void RunOpenSslHmac(benchmark::State& state, const char* digest, Keying keying) {
  plat::SecretBytes key = Filled(kMacKeyBytes, 3);
  const plat::SecretBytes data = Filled(static_cast<std::size_t>(state.range(0)), 5);
  EVP_MAC* mac = EVP_MAC_fetch(nullptr, OSSL_MAC_NAME_HMAC, nullptr);
  EVP_MAC_CTX* ctx = mac != nullptr ? EVP_MAC_CTX_new(mac) : nullptr;
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>(digest), 0),
      OSSL_PARAM_construct_octet_string(OSSL_MAC_PARAM_KEY, key.data(), key.size()),
      OSSL_PARAM_construct_end()};
  if (keying == Keying::EveryCall) {
    params[1] = OSSL_PARAM_construct_end();
  }
  const bool once = keying == Keying::Once;
  if (ctx == nullptr || EVP_MAC_CTX_set_params(ctx, params) != 1) {
    state.SkipWithError("OpenSSL HMAC could not be prepared");
  } else {
    unsigned char out[EVP_MAX_MD_SIZE];
    for (auto _ : state) {
      std::size_t written = 0;
      if (EVP_MAC_init(ctx, once ? nullptr : key.data(), once ? 0 : key.size(), nullptr) != 1 ||
          EVP_MAC_update(ctx, data.data(), data.size()) != 1 ||
          EVP_MAC_final(ctx, out, &written, sizeof(out)) != 1) {
        state.SkipWithError("OpenSSL HMAC failed");
        break;
      }
      benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0)));
  }
  EVP_MAC_CTX_free(ctx);
  EVP_MAC_free(mac);
}
void BM_OpenSslHmacMd5(benchmark::State& state) { RunOpenSslHmac(state, "MD5", Keying::Once); }
void BM_OpenSslHmacSha1(benchmark::State& state) {
  RunOpenSslHmac(state, "SHA1", Keying::Once);
}
BENCHMARK(BM_OpenSslHmacMd5)->ArgsProduct({{16, 1024, 8192}});
BENCHMARK(BM_OpenSslHmacSha1)->ArgsProduct({{16, 1024, 8192}});

// Ours for a single MAC: one call of the toolkit's function, key and message given with the
// call, the MAC returned as wiping bytes.
template <plat::SecretBytes (*Mac)(const plat::SecretBytes&, const plat::SecretBytes&)>
void RunToolkitOneShotHmac(benchmark::State& state) {
  const plat::SecretBytes key = Filled(kMacKeyBytes, 3);
  const plat::SecretBytes data = Filled(static_cast<std::size_t>(state.range(0)), 5);
  for (auto _ : state) {
    plat::SecretBytes mac = Mac(key, data);
    benchmark::DoNotOptimize(mac.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0)));
}
void BM_HmacMd5OneShot(benchmark::State& state) { RunToolkitOneShotHmac<vexa::HmacMd5>(state); }
void BM_HmacSha1OneShot(benchmark::State& state) { RunToolkitOneShotHmac<vexa::HmacSha1>(state); }
BENCHMARK(BM_HmacMd5OneShot)->ArgsProduct({{16, 1024, 8192}});
BENCHMARK(BM_HmacSha1OneShot)->ArgsProduct({{16, 1024, 8192}});

void BM_OpenSslHmacMd5OneShot(benchmark::State& state) {
  RunOpenSslHmac(state, "MD5", Keying::EveryCall);
}
void BM_OpenSslHmacSha1OneShot(benchmark::State& state) {
  RunOpenSslHmac(state, "SHA1", Keying::EveryCall);
}
BENCHMARK(BM_OpenSslHmacMd5OneShot)->ArgsProduct({{16, 1024, 8192}});
BENCHMARK(BM_OpenSslHmacSha1OneShot)->ArgsProduct({{16, 1024, 8192}});

void BM_Md5(benchmark::State& state) {
  const plat::SecretBytes data = Filled(static_cast<std::size_t>(state.range(0)), 5);
  unsigned char out[16];
  for (auto _ : state) {
    vexa::Md5Digest(data.data(), static_cast<int>(data.size()), out);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0)));
}
BENCHMARK(BM_Md5)->ArgsProduct({{16, 1024, 8192}});

// What `openssl speed -evp md5` times: EVP_Digest with a digest fetched once.
void BM_OpenSslMd5(benchmark::State& state) {
  const plat::SecretBytes data = Filled(static_cast<std::size_t>(state.range(0)), 5);
  EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
  unsigned char out[EVP_MAX_MD_SIZE];
  if (md == nullptr) {
    state.SkipWithError("no MD5");
    return;
  }
  for (auto _ : state) {
    unsigned int written = 0;
    EVP_Digest(data.data(), data.size(), out, &written, md, nullptr);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0)));
  EVP_MD_free(md);
}
BENCHMARK(BM_OpenSslMd5)->ArgsProduct({{16, 1024, 8192}});

// CipherEncryptBuf with RC5-32/16 in CBC mode: the message copied, filled to whole blocks and
// encrypted from the object's IV.
void BM_Rc5Cbc(benchmark::State& state) {
  vexa::CipherObject cipher(vexa::CIPHER_RC5, kStoreKey);
  const plat::SecretBytes data = Filled(static_cast<std::size_t>(state.range(0)), 5);
  plat::SecretBytes out(data.size() + 8);
  for (auto _ : state) {
    const int written = vexa::CipherEncryptBuf(&cipher, data.data(), out.data(),
                                               static_cast<int>(data.size()),
                                               vexa::CIPHER_MODE_CBC);
    if (written <= 0) {
      state.SkipWithError("RC5 encryption failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0)));
}
BENCHMARK(BM_Rc5Cbc)->ArgsProduct({{16, 1024, 8192}});

// The same work in libtomcrypt alone (OpenSSL as Debian builds it has no RC5): the key schedule
// made once, then per call the same copy and fill, the IV set and libtomcrypt's own CBC.
void BM_LibTomCryptRc5Cbc(benchmark::State& state) {
  const plat::SecretBytes data = Filled(static_cast<std::size_t>(state.range(0)), 5);
  plat::SecretBytes out(data.size() + 8);
  const int cipher = register_cipher(&rc5_desc);
  symmetric_CBC cbc;
  unsigned char iv[8];
  std::memcpy(iv, vexa::kCipherDefaultIv, sizeof(iv));
  if (cipher < 0 ||
      cbc_start(cipher, iv, reinterpret_cast<const unsigned char*>(kStoreKey.data()),
                static_cast<int>(kStoreKey.size()), 16, &cbc) != CRYPT_OK) {
    state.SkipWithError("libtomcrypt RC5 could not be prepared");
    return;
  }
  for (auto _ : state) {
    const int filled = vexa::PadBlock(data.data(), static_cast<int>(data.size()), out.data(), 8);
    if (cbc_setiv(iv, sizeof(iv), &cbc) != CRYPT_OK ||
        cbc_encrypt(out.data(), out.data(), static_cast<unsigned long>(filled), &cbc) !=
            CRYPT_OK) {
      state.SkipWithError("libtomcrypt RC5 failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  cbc_done(&cbc);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0)));
}
BENCHMARK(BM_LibTomCryptRc5Cbc)->ArgsProduct({{16, 1024, 8192}});

std::string CommandOutput(const std::string& command) {
  std::string output;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) {
    return output;
  }
  char buffer[512];
  while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
    output += buffer;
  }
  pclose(pipe);
  return output;
}

// The words of the first output line that starts with prefix; empty when there is none.
std::vector<std::string> LineWords(const std::string& output, const std::string& prefix) {
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.compare(0, prefix.size(), prefix) == 0) {
      std::istringstream words(line);
      std::vector<std::string> result;
      std::string word;
      while (words >> word) {
        result.push_back(word);
      }
      return result;
    }
  }
  return {};
}

// `openssl speed` reports CPU time (user time of its process), so its figures are set beside
// our CPU time; the figures of the same work timed in this process are the ones to trust.
struct OpenSslFigures {
  double rsa_sign_ns = 0;    // per signature
  double rsa_verify_ns = 0;  // per verification
  double des_ofb64_bytes_per_s = 0;
  double hmac_md5_16_ns = 0;   // per 16-byte MAC, key set once
  double hmac_sha1_16_ns = 0;
};

// ns per 16-byte MAC of `openssl speed -hmac digest`; 0 when there is no figure.
double SpeedHmac16Ns(const char* digest) {
  // "hmac(md5)        52321.91k"
  const auto words = LineWords(
      CommandOutput(std::string("openssl speed -seconds 1 -bytes 16 -hmac ") + digest),
      std::string("hmac(") + digest + ")");
  if (words.size() < 2 || std::stod(words[1]) <= 0) {
    return 0;
  }
  return 16 * 1e9 / (std::stod(words[1]) * 1000);
}

OpenSslFigures MeasureOpenSsl() {
  OpenSslFigures figures;
  // "rsa 1024 bits 0.000078s 0.000006s  12802.0 156128.0"
  const auto rsa = LineWords(CommandOutput("openssl speed -seconds 1 rsa1024"), "rsa 1024 bits");
  // The per-second columns: the seconds columns are rounded to whole microseconds.
  if (rsa.size() >= 7 && std::stod(rsa[5]) > 0 && std::stod(rsa[6]) > 0) {
    figures.rsa_sign_ns = 1e9 / std::stod(rsa[5]);
    figures.rsa_verify_ns = 1e9 / std::stod(rsa[6]);
  }
  // Single DES is in the legacy provider; its EVP form feeds back 64 bits, so it runs one DES
  // block per 8 bytes where the store's 8-bit feedback runs one per byte.
  const auto des = LineWords(
      CommandOutput("openssl speed -provider legacy -provider default -seconds 1 -bytes " +
                    std::to_string(kRecordBytes) + " -evp des-ofb"),
      "DES-OFB");
  if (des.size() >= 2) {
    figures.des_ofb64_bytes_per_s = std::stod(des[1]) * 1000;  // "81449.40k"
  }
  figures.hmac_md5_16_ns = SpeedHmac16Ns("md5");
  figures.hmac_sha1_16_ns = SpeedHmac16Ns("sha1");
  return figures;
}

// ns per iteration on the wall clock; 0 when the benchmark did not run.
double Ns(const bench::MedianReporter& ours, const std::string& name) {
  return ours.Seconds(name) * 1e9;
}

// CPU ns per iteration; 0 when the benchmark did not run.
double CpuNs(const bench::MedianReporter& ours, const std::string& name) {
  return ours.CpuSeconds(name) * 1e9;
}

// Each toolkit function beside the engine doing the same work, per message size.
void PrintSideBySide(const bench::MedianReporter& ours) {
  struct Pair {
    const char* label;
    const char* ours;
    const char* engine;
  };
  const Pair pairs[] = {{"HMAC-MD5, key kept  ", "BM_HmacMd5", "BM_OpenSslHmacMd5"},
                        {"HMAC-SHA1, key kept ", "BM_HmacSha1", "BM_OpenSslHmacSha1"},
                        {"HMAC-MD5, one MAC   ", "BM_HmacMd5OneShot", "BM_OpenSslHmacMd5OneShot"},
                        {"HMAC-SHA1, one MAC  ", "BM_HmacSha1OneShot",
                         "BM_OpenSslHmacSha1OneShot"},
                        {"MD5                 ", "BM_Md5", "BM_OpenSslMd5"},
                        {"RC5-CBC             ", "BM_Rc5Cbc", "BM_LibTomCryptRc5Cbc"}};
  std::printf("\nBeside the engine doing the same work in this process, both timed on the wall "
              "clock, medians (ratio = ours / engine; goal <= 1.20; RC5's engine is "
              "libtomcrypt):\n");
  for (const Pair& pair : pairs) {
    for (int size : kMessageSizes) {
      const std::string arg = "/" + std::to_string(size);
      const double a = Ns(ours, pair.ours + arg);
      const double b = Ns(ours, pair.engine + arg);
      if (a <= 0 || b <= 0) {
        continue;
      }
      std::printf("  %s %5d B   ours %9.0f ns   engine %9.0f ns   ratio %.2f%s\n", pair.label,
                  size, a, b, a / b, a / b <= 1.2 ? "" : "  MISSED");
    }
  }
}

void PrintComparison(const bench::MedianReporter& ours, const OpenSslFigures& theirs) {
  const double record_ns = CpuNs(ours, "BM_DesOfb8Record");
  const double xor_ns = CpuNs(ours, "BM_DesOfb8KeyStreamXor");
  const double sign_ns = CpuNs(ours, "BM_Rsa1024Sha1Sign");
  const double verify_ns = CpuNs(ours, "BM_Rsa1024Sha1Verify");
  std::printf("\nBeside `openssl speed`, CPU time against CPU time, medians (ratio = ours / "
              "OpenSSL's):\n");
  const struct {
    const char* label;
    const char* ours;
    double theirs_ns;
  } macs[] = {{"HMAC-MD5, 16 B, key kept ", "BM_HmacMd5/16", theirs.hmac_md5_16_ns},
              {"HMAC-SHA1, 16 B, key kept", "BM_HmacSha1/16", theirs.hmac_sha1_16_ns}};
  for (const auto& mac : macs) {
    const double ours_ns = CpuNs(ours, mac.ours);
    if (ours_ns > 0 && mac.theirs_ns > 0) {
      std::printf("  %s ours %8.0f ns   openssl speed -hmac %8.0f ns   ratio %.2f (goal <= "
                  "1.20)\n",
                  mac.label, ours_ns, mac.theirs_ns, ours_ns / mac.theirs_ns);
    }
  }
  if (theirs.des_ofb64_bytes_per_s > 0 && record_ns > 0) {
    // Per DES block operation: ours makes kRecordBytes of them per record.
    const double openssl_block_ns = 8e9 / theirs.des_ofb64_bytes_per_s;
    const double our_block_ns = record_ns / kRecordBytes;
    std::printf("  DES block in OFB       ours %8.1f ns/block (OFB-8)   openssl %8.1f ns/block "
                "(EVP DES-OFB, 64-bit)   ratio %.2f\n",
                our_block_ns, openssl_block_ns, our_block_ns / openssl_block_ns);
    const double openssl_record_ns = kRecordBytes * 1e9 / theirs.des_ofb64_bytes_per_s;
    std::printf("  3720-byte record       ours %8.0f ns (OFB-8)          openssl %8.0f ns "
                "(OFB-64, 8x fewer DES blocks)   ratio %.2f\n",
                record_ns, openssl_record_ns, record_ns / openssl_record_ns);
    if (xor_ns > 0) {
      std::printf("  record by key stream   ours %8.0f ns (XOR)            openssl %8.0f ns "
                  "(OFB-64)   ratio %.3f\n",
                  xor_ns, openssl_record_ns, xor_ns / openssl_record_ns);
    }
  } else {
    std::printf("  DES-OFB: not measured (filtered out, or no figure from openssl speed)\n");
  }
  if (theirs.rsa_sign_ns > 0 && sign_ns > 0 && verify_ns > 0) {
    // `openssl speed` times the raw RSA operation on 36 bytes: no digest, no DigestInfo.
    std::printf("  RSA-1024 SHA-1 sign    ours %8.0f ns                  openssl %8.0f ns "
                "(raw)   ratio %.2f\n",
                sign_ns, theirs.rsa_sign_ns, sign_ns / theirs.rsa_sign_ns);
    std::printf("  RSA-1024 SHA-1 verify  ours %8.0f ns                  openssl %8.0f ns "
                "(raw)   ratio %.2f\n",
                verify_ns, theirs.rsa_verify_ns, verify_ns / theirs.rsa_verify_ns);
  } else {
    std::printf("  RSA-1024: not measured (filtered out, or no figure from openssl speed)\n");
  }
}

// RSA-1024 beside OpenSSL doing the same work (digest, DigestInfo, the RSA operation) in this
// process, both on the wall clock, medians.
void PrintRsaSideBySide(const bench::MedianReporter& ours) {
  const double sign_ns = Ns(ours, "BM_Rsa1024Sha1Sign");
  const double verify_ns = Ns(ours, "BM_Rsa1024Sha1Verify");
  const double base_sign_ns = Ns(ours, "BM_OpenSslRsa1024SignBaseline");
  const double base_verify_ns = Ns(ours, "BM_OpenSslRsa1024VerifyBaseline");
  if (base_sign_ns > 0 && base_verify_ns > 0 && sign_ns > 0 && verify_ns > 0) {
    std::printf("\nRSA-1024 beside OpenSSL doing the same work in this process (SHA-1 digest, "
                "DigestInfo, RSA), both on the wall clock, medians:\n");
    std::printf("  RSA-1024 SHA-1 sign    ours %8.0f ns                  openssl %8.0f ns   "
                "ratio %.2f (goal <= 1.20)\n",
                sign_ns, base_sign_ns, sign_ns / base_sign_ns);
    std::printf("  RSA-1024 SHA-1 verify  ours %8.0f ns                  openssl %8.0f ns   "
                "ratio %.2f (goal <= 1.20)\n",
                verify_ns, base_verify_ns, verify_ns / base_verify_ns);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // --no_openssl_speed skips the OpenSSL figures (about 5 seconds).
  bool compare = true;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no_openssl_speed") == 0) {
      compare = false;
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
    return 1;
  }
  bench::MedianReporter reporter(isatty(fileno(stdout))
                                     ? benchmark::ConsoleReporter::OO_Defaults
                                     : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintSideBySide(reporter);
  PrintRsaSideBySide(reporter);
  if (compare) {
    PrintComparison(reporter, MeasureOpenSsl());
  }
  benchmark::Shutdown();
  return 0;
}
