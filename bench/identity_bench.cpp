// Speed of the identity service's commands against user stores of 100, 1,000 and 10,000 users:
// Login, CreateLoginUserInfo and listing every user (GetUserCount then GetAllUser), each through
// the dispatcher, for the user stored last (every lookup scans the store from its first record).
// Beside them the costs they are judged by: one scan of the store per record against a plain XOR
// pass over one 3,720-byte record, and Login at 10,000 users against one RSA-1024 signature plus
// one plain read of the store file. The ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/quelvix/key_object.h"
#include "foundation/quelvix/signature.h"
#include "foundation/store/record_file.h"
#include "identity/command_records.h"
#include "identity/dispatcher.h"
#include "identity/global_state.h"
#include "identity/identity_commands.h"
#include "identity/record_fields.h"
#include "identity/user_key_scheme.h"
#include "identity/user_store.h"
#include "platform/machine/file_system.h"
#include "platform/testing/temp_machine.h"

namespace {

constexpr int kSizes[] = {100, 1000, 10000};
constexpr int kLargest = 10000;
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
  const plat::SecretBytes store_key = users.StoreKey();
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
      const vexa::PasswordKeys keys = users.DeriveKeys(number, password);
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

// The least a record of the store costs: its 3,720 bytes XORed with a key stream.
void BM_XorPass(benchmark::State& state) {
  std::vector<std::uint8_t> stream(vexa::kUserRecordBytes);
  std::vector<std::uint8_t> record(vexa::kUserRecordBytes);
  for (std::size_t i = 0; i < stream.size(); ++i) {
    stream[i] = static_cast<std::uint8_t>(i * 13 + 7);
    record[i] = static_cast<std::uint8_t>(i * 31);
  }
  for (auto _ : state) {
    for (std::size_t i = 0; i < record.size(); ++i) {
      record[i] ^= stream[i];
    }
    benchmark::DoNotOptimize(record.data());
    benchmark::ClobberMemory();
  }
}

void BM_Rsa1024Sign(benchmark::State& state) {
  vexa::KeyObject key(vexa::KEY_ALG_RSA, vexa::KEY_PRIVATE, g_bench->identity.key_der);
  const std::string token = std::string(16, '*') + "~100000" + std::string(8, '\x01');
  for (auto _ : state) {
    const std::string signature = vexa::SignData(&key, token, vexa::DIGEST_SHA1);
    if (signature.empty()) {
      state.SkipWithError("sign failed");
      break;
    }
    benchmark::DoNotOptimize(signature.data());
  }
}

// One plain read of the whole store file into a buffer allocated once.
void BM_ReadStoreFile(benchmark::State& state, int count) {
  if (!UseStore(state, count)) {
    return;
  }
  plat::FileSystem& fs = g_bench->machine->machine().fs();
  const std::string path = g_bench->machine->Host(Users().StorePath());
  std::vector<std::uint8_t> buffer(vexa::RecordFile::kHeaderBytes +
                                   static_cast<std::size_t>(count) * vexa::kUserRecordBytes);
  for (auto _ : state) {
    auto file = fs.Open(path, plat::OpenMode::Read);
    if (!file.ok()) {
      state.SkipWithError("open failed");
      break;
    }
    auto got = (*file)->ReadAt(0, buffer.data(), buffer.size());
    if (!got.ok() || *got != buffer.size()) {
      state.SkipWithError("read failed");
      break;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
}

// Shows the runs as usual and keeps each one's time (seconds) for the ratios: the median when the
// runs are repeated (--benchmark_repetitions), else the single run's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) {
        continue;
      }
      const std::string name = run.run_name.function_name;
      const double seconds =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      if (run.run_type == Run::RT_Iteration) {
        m_single[name] = seconds;
      } else if (run.aggregate_name == "median") {
        m_median[name] = seconds;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  double Seconds(const std::string& name) const {
    auto median = m_median.find(name);
    if (median != m_median.end()) {
      return median->second;
    }
    auto single = m_single.find(name);
    return single != m_single.end() ? single->second : 0;
  }

 private:
  std::map<std::string, double> m_single;
  std::map<std::string, double> m_median;
};

std::string Sized(const char* name, int count) {
  return std::string(name) + "/" + std::to_string(count);
}

void PrintRatios(const RatioReporter& reporter) {
  const double xor_pass = reporter.Seconds("XorPass");
  const double sign = reporter.Seconds("Rsa1024Sign");
  for (int count : kSizes) {
    const double scan = reporter.Seconds(Sized("StoreScan", count));
    if (scan > 0 && xor_pass > 0) {
      const double ratio = scan / count / xor_pass;
      std::printf("scan per record at %d users: %.3f us, %.2f x one XOR pass (goal <= 3)%s\n",
                  count, scan / count * 1e6, ratio, ratio <= 3.0 ? "" : "  MISSED");
    }
  }
  const double login = reporter.Seconds(Sized("Login", kLargest));
  const double read = reporter.Seconds(Sized("ReadStoreFile", kLargest));
  if (login > 0 && sign > 0 && read > 0) {
    const double ratio = login / (sign + read);
    std::printf(
        "login at %d users: %.2f ms against one RSA-1024 signature (%.3f ms) plus one read of the "
        "file (%.2f ms): %.2f (goal well under 1, taken as <= 0.5)%s\n",
        kLargest, login * 1e3, sign * 1e3, read * 1e3, ratio, ratio <= 0.5 ? "" : "  MISSED");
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
  benchmark::RegisterBenchmark("XorPass", BM_XorPass);
  benchmark::RegisterBenchmark("Rsa1024Sign", BM_Rsa1024Sign)->Unit(benchmark::kMicrosecond);
  for (int count : kSizes) {
    benchmark::RegisterBenchmark(Sized("StoreScan", count).c_str(), BM_StoreScan, count)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(Sized("Login", count).c_str(), BM_Login, count)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(Sized("CreateLoginUserInfo", count).c_str(),
                                 BM_CreateLoginUserInfo, count)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(Sized("ListAllUsers", count).c_str(), BM_ListAllUsers, count)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(Sized("ReadStoreFile", count).c_str(), BM_ReadStoreFile, count)
        ->Unit(benchmark::kMillisecond);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter);
  benchmark::Shutdown();
  bench.state.ResetForTesting();
  g_bench = nullptr;
  return 0;
}
