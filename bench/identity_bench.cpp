// Speed of the identity service's commands against user stores of 100 to 100,000 users: Login,
// CreateLoginUserInfo and listing every user (GetUserCount then GetAllUser, up to 10,000), each
// through the dispatcher, for the user stored last (every lookup scans the store from its first
// record). Beside them baselines that do the same work with plain OpenSSL calls on the same
// bytes: a scan that decrypts the same fields of every record by XOR with a DES-OFB8 key stream
// made by OpenSSL's DES, and the cryptography of one login (key derivations, HMAC, DES, the
// certificate decoded twice) done straight through OpenSSL. The ratios, and the growth of a
// login from 1,000 to 100,000 users, are printed at the end.
// OpenSSL's DES (deprecated in 3.0, still the only DES with 8-bit feedback) for the baselines.
#define OPENSSL_API_COMPAT 0x10100000L

#include <benchmark/benchmark.h>

#include <openssl/core_names.h>
#include <openssl/des.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bench/median_reporter.h"
#include "foundation/quelvix/key_object.h"
#include "foundation/quelvix/signature.h"
#include "foundation/quelvix/toolkit_settings.h"
#include "foundation/store/record_file.h"
#include "identity/commands/identity_commands.h"
#include "identity/core/command_records.h"
#include "identity/core/dispatcher.h"
#include "identity/core/global_state.h"
#include "identity/core/record_fields.h"
#include "identity/store/user_key_scheme.h"
#include "identity/store/user_store.h"
#include "platform/machine/file_system.h"
#include "platform/testing/temp_machine.h"

namespace {

constexpr int kSizes[] = {100, 1000, 10000, 100000};
// Listing every user holds them all in memory at once; above this it only measures page faults.
constexpr int kLargestListed = 10000;
constexpr char kPassword[] = "Bench123";

// A user's certificate and key, made once: RSA-1024, self-signed, a BMPString common name and the
// user number in serialNumber, valid from 2020 to 2049.
struct Identity {
  std::string cert_der;
  std::string key_der;  // RSAPrivateKey
};

std::string Encode(X509* cert) {
  unsigned char* bytes = nullptr;
  const int length = i2d_X509(cert, &bytes);
  std::string der = length > 0 ? std::string(reinterpret_cast<char*>(bytes), length) : "";
  OPENSSL_free(bytes);
  return der;
}

Identity MakeIdentity() {
  Identity made;
  EVP_PKEY* key = EVP_RSA_gen(1024);
  X509* cert = X509_new();
  if (key == nullptr || cert == nullptr) {
    EVP_PKEY_free(key);
    X509_free(cert);
    return made;
  }
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  ASN1_TIME_set_string(X509_getm_notBefore(cert), "20200101000000Z");
  ASN1_TIME_set_string(X509_getm_notAfter(cert), "20491231235959Z");
  X509_NAME* name = X509_get_subject_name(cert);
  const unsigned char common_name[] = {0x5E, 0x2D, 0x51, 0x77};  // UCS-2BE
  X509_NAME_add_entry_by_NID(name, NID_commonName, V_ASN1_BMPSTRING, common_name,
                             sizeof(common_name), -1, 0);
  X509_NAME_add_entry_by_NID(name, NID_serialNumber, MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("100000.01.0000000000000001"),
                             -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509_set_pubkey(cert, key);
  X509_sign(cert, key, EVP_sha256());
  made.cert_der = Encode(cert);
  unsigned char* bytes = nullptr;
  const int length = i2d_PrivateKey(key, &bytes);
  made.key_der = length > 0 ? std::string(reinterpret_cast<char*>(bytes), length) : "";
  OPENSSL_free(bytes);
  X509_free(cert);
  EVP_PKEY_free(key);
  return made;
}

std::string UserName(int number) { return "用户" + std::to_string(number); }

// The machine, the identity state and the store size it holds now.
struct Bench {
  std::unique_ptr<plat::testing::TempMachine> machine;
  vexa::GlobalState state;
  Identity identity;
  int users = 0;
};
Bench* g_bench = nullptr;

vexa::User& Users() { return g_bench->state.GetGlobalVar()->Users(); }

// Writes a store of count users straight into User.db, the way the user store itself encrypts
// and keys each record, then starts the service on it. False when something fails.
bool MakeStore(int count) {
  Bench& bench = *g_bench;
  std::string message;
  if (bench.state.GetGlobalVar() == nullptr && bench.state.InitializeGlobal(&message) != 0) {
    return false;
  }
  vexa::User& users = Users();
  const std::string store_path = users.StorePath();
  const plat::SecretBytes store_key = users.Passwords().StoreKey();
  const plat::SecretBytes key_der =
      plat::SecretFrom(bench.identity.key_der.data(), bench.identity.key_der.size());
  const plat::SecretBytes password = plat::SecretFrom(kPassword, sizeof(kPassword) - 1);
  {
    vexa::RecordFile file(store_path, vexa::kUserRecordBytes);
    for (int i = 1; i <= count; ++i) {
      char number[16];
      std::snprintf(number, sizeof(number), "%06d", i);
      vexa::ScopedUserRecord record;
      vexa::SetUserNo(record.get(), number);
      vexa::SetUserId(record.get(), number);
      vexa::SetUserName(record.get(), UserName(i));
      const vexa::PasswordKeys keys = users.Passwords().DeriveKeys(number, password);
      if (!vexa::SetUserNoHash(record.get(), vexa::MakeUserNoHash(keys)) ||
          !vexa::SetCert(record.get(), bench.identity.cert_der) ||
          !vexa::SetPrivateKey(record.get(),
                               vexa::WrapPrivateKey(keys.user_key, store_key, key_der))) {
        return false;
      }
      record->SOFTCERTVALIDFLAG = vexa::kSoftCertValid;
      record->FLAG = vexa::kRecordLive;
      if (!users.EncryptRecord(record.get()) || file.Add(record.get()) != 0) {
        return false;
      }
    }
    if (file.WriteFile() != 0) {
      return false;
    }
  }
  // The service reads the store when it starts.
  if (bench.state.UninitializeGlobal(&message) != 0 ||
      bench.state.InitializeGlobal(&message) != 0) {
    return false;
  }
  bench.users = count;
  return Users().GetRealCount() == count;
}

bool UseStore(benchmark::State& state, int count) {
  if (g_bench->users != count && !MakeStore(count)) {
    state.SkipWithError("cannot make the store");
    return false;
  }
  return true;
}

vexa::PlainOutput Login(const std::string& name) {
  vexa::LoginInput input{};
  vexa::CopyTextField(input.user_name, name);
  vexa::CopyBytesField(input.password, kPassword);
  vexa::PlainOutput output{};
  vexa::DispatchCommand(g_bench->state, vexa::CMD_LOGIN, vexa::kCmdLogin, &input, &output);
  return output;
}

void Logout() {
  vexa::PlainOutput output{};
  vexa::DispatchCommand(g_bench->state, vexa::CMD_LOGIN, vexa::kCmdLogout, nullptr, &output);
}

// A login from the logged-out state (the logout, a few microseconds, is timed with it).
void BM_Login(benchmark::State& state, int count) {
  if (!UseStore(state, count)) {
    return;
  }
  const std::string name = UserName(count);
  for (auto _ : state) {
    Logout();
    if (Login(name).code != 0) {
      state.SkipWithError("login failed");
      break;
    }
  }
}

void BM_CreateLoginUserInfo(benchmark::State& state, int count) {
  if (!UseStore(state, count)) {
    return;
  }
  const std::string name = UserName(count);
  if (Login(name).code != 0) {
    state.SkipWithError("login failed");
    return;
  }
  vexa::CreateLoginUserInfoInput input{};
  vexa::CopyBytesField(input.token_prefix, std::string(16, '*'));
  vexa::CopyTextField(input.user_name, name);
  for (auto _ : state) {
    vexa::CreateLoginUserInfoOutput output{};
    vexa::DispatchCommand(g_bench->state, vexa::CMD_LOGIN, vexa::kCmdCreateLoginUserInfo, &input,
                          &output);
    if (output.code != 0) {
      state.SkipWithError("token failed");
      break;
    }
    benchmark::DoNotOptimize(output.signature);
  }
}

// What a caller does to list the users: count them, then fetch that many summaries.
void BM_ListAllUsers(benchmark::State& state, int count) {
  if (!UseStore(state, count)) {
    return;
  }
  std::vector<vexa::UserSummary> summaries(static_cast<std::size_t>(count));
  for (auto _ : state) {
    vexa::GetUserCountOutput counted{};
    vexa::DispatchCommand(g_bench->state, vexa::CMD_USER_MANAGE, vexa::kCmdGetUserCount, nullptr,
                          &counted);
    vexa::GetAllUserInput input{};
    input.capacity = counted.count;
    vexa::GetAllUserOutput output{};
    output.users = summaries.data();
    vexa::DispatchCommand(g_bench->state, vexa::CMD_USER_MANAGE, vexa::kCmdGetAllUser, &input,
                          &output);
    if (output.code != 0 || counted.count != count) {
      state.SkipWithError("listing failed");
      break;
    }
    benchmark::DoNotOptimize(summaries.data());
  }
}

// A lookup that finds nothing: the whole store is scanned, one record after another.
void BM_StoreScan(benchmark::State& state, int count) {
  if (!UseStore(state, count)) {
    return;
  }
  for (auto _ : state) {
    vexa::ScopedUserRecord probe;
    vexa::SetUserName(probe.get(), "nobody");
    if (Users().Get("USERNAME", probe.get())) {
      state.SkipWithError("found nobody");
      break;
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
}

// DES-OFB8 of n bytes under the first 8 bytes of key8, from the configured IV, by OpenSSL's DES
// alone.
void PlainDesOfb8(const std::uint8_t* key8, const std::uint8_t* in, std::uint8_t* out,
                  std::size_t n) {
  DES_cblock key;
  std::memcpy(key, key8, sizeof(key));
  DES_key_schedule schedule;
  DES_set_key_unchecked(&key, &schedule);
  DES_cblock iv;
  static const std::string configured = vexa::CipherIv();
  std::memcpy(iv, configured.data(), sizeof(iv));
  DES_ofb_encrypt(in, out, 8, static_cast<long>(n), &schedule, &iv);
}

// The store key stream made by OpenSSL's DES alone: 8-bit output feedback from the configured IV
// under the store key's first 8 bytes, as long as one record.
std::vector<std::uint8_t> PlainKeyStream() {
  const plat::SecretBytes& store_key = Users().Passwords().StoreKey();
  if (store_key.size() < 8) {
    return {};
  }
  std::vector<std::uint8_t> stream(vexa::kUserRecordBytes);
  const std::vector<std::uint8_t> zeros(vexa::kUserRecordBytes);
  PlainDesOfb8(store_key.data(), zeros.data(), stream.data(), stream.size());
  return stream;
}

void XorInto(std::uint8_t* out, const std::uint8_t* in, const std::uint8_t* stream,
             std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = static_cast<std::uint8_t>(in[i] ^ stream[i]);
  }
}

// The same scan as StoreScan on the same bytes, written plainly: the store file read into memory
// once (untimed), then for every record the fields the lookup decrypts (user number and flag;
// for a live record the first bytes of the name, as many as the probe has with its NUL), each by
// XOR with the OpenSSL-made key stream, the six digits of the number read as the lookup reads
// them and kept for each record that does not match, and the name compared.
void BM_ScanBaseline(benchmark::State& state, int count) {
  if (!UseStore(state, count)) {
    return;
  }
  const std::vector<std::uint8_t> stream = PlainKeyStream();
  auto bytes = plat::ReadWholeFile(g_bench->machine->machine().fs(),
                                   g_bench->machine->Host(Users().StorePath()));
  const std::size_t record_bytes = vexa::kUserRecordBytes;
  if (stream.empty() || !bytes.ok() ||
      bytes->size() != vexa::RecordFile::kHeaderBytes + record_bytes * count) {
    state.SkipWithError("cannot read the store");
    return;
  }
  const auto* records =
      reinterpret_cast<const std::uint8_t*>(bytes->data()) + vexa::RecordFile::kHeaderBytes;
  constexpr std::size_t kNumber = offsetof(vexa::UserRecord, USERNO);
  constexpr std::size_t kFlag = offsetof(vexa::UserRecord, FLAG);
  constexpr std::size_t kName = offsetof(vexa::UserRecord, USERNAME);
  constexpr char kProbe[] = "nobody";
  constexpr std::size_t kCompared = sizeof(kProbe);
  // The baseline is only fair if it decrypts right: the last record holds the last number.
  std::uint8_t number_field[sizeof(vexa::UserRecord::USERNO)];
  XorInto(number_field, records + record_bytes * (count - 1) + kNumber, stream.data() + kNumber,
          sizeof(number_field));
  char expected[16];
  std::snprintf(expected, sizeof(expected), "%06d", count);
  if (std::memcmp(number_field, expected, 6) != 0) {
    state.SkipWithError("the plain key stream does not decrypt the store");
    return;
  }
  for (auto _ : state) {
    vexa::ScopedUserRecord scratch;
    auto* plain = reinterpret_cast<std::uint8_t*>(scratch.get());
    std::vector<long> numbers_before;
    int found = 0;
    for (int i = 0; i < count; ++i) {
      const std::uint8_t* record = records + record_bytes * i;
      XorInto(plain + kNumber, record + kNumber, stream.data() + kNumber,
              sizeof(scratch->USERNO));
      XorInto(plain + kFlag, record + kFlag, stream.data() + kFlag, 1);
      if (scratch->FLAG != vexa::kRecordLive) {
        continue;
      }
      long number = 0;
      for (std::size_t d = 0; d < 6; ++d) {
        number = number * 10 + (scratch->USERNO[d] - '0');
      }
      XorInto(plain + kName, record + kName, stream.data() + kName, kCompared);
      if (std::memcmp(plain + kName, kProbe, kCompared) != 0) {
        numbers_before.push_back(number);
        continue;
      }
      ++found;
    }
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(numbers_before.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
}

// The cryptography of one login once the user's record is found, done straight through OpenSSL
// on the same sizes: the found record decrypted whole twice (found, then made current); the
// password check value (one HMAC-MD5) and the three key derivations of the scheme (the TLS 1.0
// PRF, OpenSSL's TLS1-PRF with MD5-SHA1, 48 bytes: the user key, the key-protection key, the
// memory-protection key); DES-OFB8 over the 16-byte check value, then over the stored private
// key to unwrap it and again to wrap it for memory; the certificate decoded twice (the current
// user's summary and the security environment) with its validity read.
void BM_LoginWorkBaseline(benchmark::State& state) {
  // The store key comes from a running service, so one store must exist; any size will do.
  if (g_bench->users == 0 && !UseStore(state, kSizes[0])) {
    return;
  }
  const std::vector<std::uint8_t> stream = PlainKeyStream();
  const plat::SecretBytes& store_key = Users().Passwords().StoreKey();
  const std::string& cert_der = g_bench->identity.cert_der;
  const std::string& key_der = g_bench->identity.key_der;
  EVP_MAC* mac = EVP_MAC_fetch(nullptr, OSSL_MAC_NAME_HMAC, nullptr);
  EVP_MAC_CTX* mac_ctx = mac != nullptr ? EVP_MAC_CTX_new(mac) : nullptr;
  EVP_KDF* kdf = EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_TLS1_PRF, nullptr);
  EVP_KDF_CTX* kdf_ctx = kdf != nullptr ? EVP_KDF_CTX_new(kdf) : nullptr;
  OSSL_PARAM mac_params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>("MD5"), 0),
      OSSL_PARAM_construct_end()};
  if (stream.empty() || mac_ctx == nullptr || kdf_ctx == nullptr ||
      EVP_MAC_CTX_set_params(mac_ctx, mac_params) != 1) {
    state.SkipWithError("OpenSSL could not be prepared");
  } else {
    std::vector<std::uint8_t> record(vexa::kUserRecordBytes, 0x5A);
    std::vector<std::uint8_t> plain(vexa::kUserRecordBytes);
    const std::string secret = "010000" + std::string(kPassword);
    std::vector<std::uint8_t> derived(48);
    std::vector<std::uint8_t> next(48);
    std::vector<std::uint8_t> check(16);
    std::vector<std::uint8_t> key_plain(key_der.size());
    std::vector<std::uint8_t> key_wrapped(key_der.size());
    unsigned char mac_out[EVP_MAX_MD_SIZE];
    const auto derive = [&](const std::string& label, const std::uint8_t* data, std::size_t n) {
      std::string prf_secret = label;
      prf_secret.append(reinterpret_cast<const char*>(store_key.data()), store_key.size());
      OSSL_PARAM params[] = {
          OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, const_cast<char*>("MD5-SHA1"),
                                           0),
          OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SECRET, prf_secret.data(),
                                            prf_secret.size()),
          OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SEED, const_cast<std::uint8_t*>(data),
                                            n),
          OSSL_PARAM_construct_end()};
      // The PRF appends each seed given to the ones before: every derivation starts afresh.
      EVP_KDF_CTX_reset(kdf_ctx);
      // Into a buffer of its own: the seed may be the key derived last.
      const bool made = EVP_KDF_derive(kdf_ctx, next.data(), next.size(), params) == 1;
      derived.swap(next);
      return made;
    };
    const std::string user_key_label = vexa::kDefaultUserKeyLabel;
    const std::string protection_label = vexa::KeyProtectionLabel();
    const std::string memory_label = vexa::MemoryProtectionLabel();
    for (auto _ : state) {
      XorInto(plain.data(), record.data(), stream.data(), plain.size());
      std::size_t written = 0;
      bool ok = EVP_MAC_init(mac_ctx, store_key.data(), store_key.size(), nullptr) == 1 &&
                EVP_MAC_update(mac_ctx, reinterpret_cast<const unsigned char*>(secret.data()),
                               secret.size()) == 1 &&
                EVP_MAC_final(mac_ctx, mac_out, &written, sizeof(mac_out)) == 1;
      ok = ok && derive(user_key_label, reinterpret_cast<const std::uint8_t*>(secret.data()),
                        secret.size());
      PlainDesOfb8(derived.data(), mac_out, check.data(), check.size());
      XorInto(plain.data(), record.data(), stream.data(), plain.size());
      for (int i = 0; i < 2 && ok; ++i) {
        const auto* cursor = reinterpret_cast<const unsigned char*>(cert_der.data());
        X509* cert = d2i_X509(nullptr, &cursor, static_cast<long>(cert_der.size()));
        std::tm not_before{};
        std::tm not_after{};
        ok = cert != nullptr && ASN1_TIME_to_tm(X509_get0_notBefore(cert), &not_before) == 1 &&
             ASN1_TIME_to_tm(X509_get0_notAfter(cert), &not_after) == 1;
        X509_free(cert);
      }
      ok = ok && derive(protection_label, derived.data(), derived.size());
      PlainDesOfb8(derived.data(), reinterpret_cast<const std::uint8_t*>(key_der.data()),
                   key_plain.data(), key_plain.size());
      ok = ok && derive(memory_label, derived.data(), derived.size());
      PlainDesOfb8(derived.data(), key_plain.data(), key_wrapped.data(), key_wrapped.size());
      if (!ok) {
        state.SkipWithError("OpenSSL failed");
        break;
      }
      benchmark::DoNotOptimize(key_wrapped.data());
      benchmark::DoNotOptimize(check.data());
    }
  }
  EVP_KDF_CTX_free(kdf_ctx);
  EVP_KDF_free(kdf);
  EVP_MAC_CTX_free(mac_ctx);
  EVP_MAC_free(mac);
}

std::string Sized(const char* name, int count) {
  return std::string(name) + "/" + std::to_string(count);
}

void PrintRatios(const bench::MedianReporter& reporter) {
  const double work = reporter.Seconds("LoginWorkBaseline");
  double login_at_1000 = 0;
  for (int count : kSizes) {
    // Both scans run on this thread alone, so their CPU times compare like with like and are
    // less disturbed by other work on the machine than their wall times.
    const double scan = reporter.CpuSeconds(Sized("StoreScan", count));
    const double plain_scan = reporter.CpuSeconds(Sized("ScanBaseline", count));
    if (scan > 0 && plain_scan > 0) {
      const double ratio = scan / plain_scan;
      std::printf("scan of %6d users: CPU %8.3f ms, plain %8.3f ms (%.3f us per record): %.2f "
                  "(goal <= 2; wall-clock ratio %.2f)%s\n",
                  count, scan * 1e3, plain_scan * 1e3, scan / count * 1e6, ratio,
                  reporter.Seconds(Sized("StoreScan", count)) /
                      reporter.Seconds(Sized("ScanBaseline", count)),
                  ratio <= 2.0 ? "" : "  MISSED");
    }
  }
  for (int count : kSizes) {
    const double login = reporter.Seconds(Sized("Login", count));
    const double plain_scan = reporter.Seconds(Sized("ScanBaseline", count));
    if (login <= 0) {
      continue;
    }
    std::printf("login at %6d users: %8.3f ms", count, login * 1e3);
    if (plain_scan > 0 && work > 0) {
      std::printf(", plain scan + login cryptography %.3f + %.3f ms: %.2f", plain_scan * 1e3,
                  work * 1e3, login / (plain_scan + work));
    }
    if (count == 1000) {
      login_at_1000 = login;
    } else if (count > 1000 && login_at_1000 > 0) {
      std::printf(", x%.1f the login at 1000 users (%dx the users)", login / login_at_1000,
                  count / 1000);
    }
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  Bench bench;
  bench.machine = std::make_unique<plat::testing::TempMachine>();
  bench.state.SetCommandSets(vexa::IdentityCommandSets());
  bench.identity = MakeIdentity();
  if (bench.identity.cert_der.empty() || bench.identity.key_der.empty()) {
    std::fprintf(stderr, "cannot make the test identity\n");
    return 1;
  }
  g_bench = &bench;

  // Registered size by size, so that each store is built once.
  benchmark::RegisterBenchmark("LoginWorkBaseline", BM_LoginWorkBaseline)
      ->Unit(benchmark::kMicrosecond);
  for (int count : kSizes) {
    benchmark::RegisterBenchmark(Sized("StoreScan", count).c_str(), BM_StoreScan, count)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(Sized("ScanBaseline", count).c_str(), BM_ScanBaseline, count)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(Sized("Login", count).c_str(), BM_Login, count)
        ->Unit(benchmark::kMillisecond);
    if (count > kLargestListed) {
      continue;
    }
    benchmark::RegisterBenchmark(Sized("CreateLoginUserInfo", count).c_str(),
                                 BM_CreateLoginUserInfo, count)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(Sized("ListAllUsers", count).c_str(), BM_ListAllUsers, count)
        ->Unit(benchmark::kMillisecond);
  }
  bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter);
  benchmark::Shutdown();
  bench.state.ResetForTesting();
  g_bench = nullptr;
  return 0;
}
