// Speed of the crypto toolkit's hot paths (the store's DES-OFB8 record cipher, its reusable key
// stream, RSA-1024 SHA-1 signing and verifying), printed beside `openssl speed` figures for the
// same primitives taken in the same run, with the ratio of our time to OpenSSL's.
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <unistd.h>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "foundation/quelvix/cipher_object.h"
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

// What `openssl speed rsa1024` times, run in this process beside ours so that a busy machine
// weighs on both alike: a raw PKCS #1 v1.5 operation on 36 bytes through a prepared context,
// no digest, no DigestInfo.
void RunOpenSslBaseline(benchmark::State& state, bool sign) {
  const std::string& der = Rsa1024().private_der;
  const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
  EVP_PKEY* pkey = d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &cursor, static_cast<long>(der.size()));
  EVP_PKEY_CTX* ctx = pkey != nullptr ? EVP_PKEY_CTX_new(pkey, nullptr) : nullptr;
  unsigned char signature[512];
  std::size_t length = sizeof(signature);
  const auto* token = reinterpret_cast<const unsigned char*>(kToken.data());
  bool ready = ctx != nullptr && EVP_PKEY_sign_init(ctx) == 1 &&
               EVP_PKEY_sign(ctx, signature, &length, token, kToken.size()) == 1;
  if (ready && !sign) {
    ready = EVP_PKEY_verify_init(ctx) == 1;
  }
  if (!ready) {
    state.SkipWithError("OpenSSL baseline could not be prepared");
  } else {
    for (auto _ : state) {
      if (sign) {
        std::size_t made = sizeof(signature);
        benchmark::DoNotOptimize(EVP_PKEY_sign(ctx, signature, &made, token, kToken.size()));
      } else {
        benchmark::DoNotOptimize(EVP_PKEY_verify(ctx, signature, length, token, kToken.size()));
      }
    }
  }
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

// Keeps the real time per iteration (ns) of every run while printing as usual.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  RecordingReporter()
      : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        m_ns_per_op[run.benchmark_name()] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // 0 when the benchmark did not run.
  double NsPerOp(const std::string& name) const {
    auto found = m_ns_per_op.find(name);
    return found == m_ns_per_op.end() ? 0 : found->second;
  }

 private:
  std::map<std::string, double> m_ns_per_op;
};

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

struct OpenSslFigures {
  double rsa_sign_ns = 0;    // per signature
  double rsa_verify_ns = 0;  // per verification
  double des_ofb64_bytes_per_s = 0;
};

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
  return figures;
}

void PrintComparison(const RecordingReporter& ours, const OpenSslFigures& theirs) {
  const double record_ns = ours.NsPerOp("BM_DesOfb8Record");
  const double xor_ns = ours.NsPerOp("BM_DesOfb8KeyStreamXor");
  const double sign_ns = ours.NsPerOp("BM_Rsa1024Sha1Sign");
  const double verify_ns = ours.NsPerOp("BM_Rsa1024Sha1Verify");
  std::printf("\nBeside `openssl speed` (ratio = our time / OpenSSL's time for the same work):\n");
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
    std::printf("  RSA-1024 SHA-1 sign    ours %8.0f ns                  openssl %8.0f ns   "
                "ratio %.2f (goal <= 1.20)\n",
                sign_ns, theirs.rsa_sign_ns, sign_ns / theirs.rsa_sign_ns);
    std::printf("  RSA-1024 SHA-1 verify  ours %8.0f ns                  openssl %8.0f ns   "
                "ratio %.2f (goal <= 1.20)\n",
                verify_ns, theirs.rsa_verify_ns, verify_ns / theirs.rsa_verify_ns);
  } else {
    std::printf("  RSA-1024: not measured (filtered out, or no figure from openssl speed)\n");
  }
  const double base_sign_ns = ours.NsPerOp("BM_OpenSslRsa1024SignBaseline");
  const double base_verify_ns = ours.NsPerOp("BM_OpenSslRsa1024VerifyBaseline");
  if (base_sign_ns > 0 && base_verify_ns > 0 && sign_ns > 0 && verify_ns > 0) {
    std::printf("Beside the same OpenSSL calls timed in this process (less exposed to load "
                "changes):\n");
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
  // --no_openssl_speed skips the OpenSSL figures (about 3 seconds).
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
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (compare) {
    PrintComparison(reporter, MeasureOpenSsl());
  }
  benchmark::Shutdown();
  return 0;
}
