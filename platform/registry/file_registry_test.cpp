// The file-backed registry: hive files survive reopening with mode 0600, writers in two
// processes lose nothing, a damaged file is reported and never overwritten, and a failing or
// crashing write leaves the old or the new content. The fault and crash loops run the write with
// the Nth file call failing (or the Nth flush losing power) for N = 1, 2, ... until the write no
// longer reaches the fault.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/registry/registry.h"
#include "platform/registry/registry_api.h"
#include "platform/testing/crash_file_system.h"
#include "platform/testing/faulty_file_system.h"
#include "platform/testing/temp_machine.h"

namespace plat {
namespace {

constexpr RegistryHive kUser = RegistryHive::CurrentUser;
constexpr RegistryHive kMachine = RegistryHive::LocalMachine;

class FileRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_fs = NewHostFileSystem();
    m_folder = testing::MakeTempFolder("vexa-hives-");
  }
  void TearDown() override { testing::RemoveTree(m_folder); }

  std::unique_ptr<Registry> Open(FileSystem* fs = nullptr) {
    return NewMachineRegistry(fs != nullptr ? *fs : *m_fs, m_folder, true);
  }

  // The value as a registry opened afresh on the folder reads it ("<error>" when it cannot).
  std::string Stored(const std::string& path, const std::string& name) {
    auto value = Open()->GetValue(kUser, path, name);
    return value.ok() ? value->data : "<" + value.status().ToString() + ">";
  }

  std::string ReadHost(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void WriteHost(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }

  std::unique_ptr<FileSystem> m_fs;
  std::string m_folder;
};

TEST_F(FileRegistryTest, KeepsHivesInPrivateFilesAcrossReopening) {
  {
    auto registry = Open();
    ASSERT_TRUE(registry->CreateKey(kUser, "Software\\QRN\\VEXA").ok());
    ASSERT_TRUE(registry->SetValue(kUser, "Software\\QRN\\VEXA", "Global Key", REG_SZ,
                                   std::string("12345678901234567890\0", 21)).ok());
    ASSERT_TRUE(registry->CreateKey(kMachine, "SOFTWARE\\QRN").ok());
  }
  EXPECT_EQ(Stored("software\\qrn\\vexa", "global key"),
            std::string("12345678901234567890\0", 21));
  EXPECT_TRUE(Open()->QueryKey(kMachine, "SOFTWARE\\QRN").ok());
  for (const char* name : {"/HKCU.hive", "/HKLM.hive", "/HKCU.lock", "/HKLM.lock"}) {
    struct stat st {};
    ASSERT_EQ(::stat((m_folder + name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }
}

TEST_F(FileRegistryTest, SeesWhatAnotherRegistryWrote) {
  auto first = Open();
  auto second = Open();
  ASSERT_TRUE(first->CreateKey(kUser, "K").ok());
  ASSERT_TRUE(first->SetValue(kUser, "K", "a", REG_SZ, "1").ok());
  ASSERT_EQ(second->GetValue(kUser, "K", "a")->data, "1");  // second now holds a cache
  ASSERT_TRUE(first->SetValue(kUser, "K", "a", REG_SZ, "2").ok());
  EXPECT_EQ(second->GetValue(kUser, "K", "a")->data, "2");
  // A write through the stale cache must not drop the other's change.
  ASSERT_TRUE(first->SetValue(kUser, "K", "b", REG_SZ, "3").ok());
  ASSERT_TRUE(second->SetValue(kUser, "K", "c", REG_SZ, "4").ok());
  EXPECT_EQ(first->QueryKey(kUser, "K")->value_count, 3u);
  EXPECT_EQ(Stored("K", "b"), "3");
}

TEST_F(FileRegistryTest, ProcessesWritingAtOnceLoseNothing) {
  constexpr int kWrites = 100;
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char start = 0;
    if (::read(go[0], &start, 1) != 1) {
      ::_exit(2);
    }
    auto fs = NewHostFileSystem();
    auto registry = NewMachineRegistry(*fs, m_folder, true);
    for (int i = 0; i < kWrites; ++i) {
      if (!registry->CreateKey(kUser, "Shared").ok() ||
          !registry->SetValue(kUser, "Shared", "child-" + std::to_string(i), REG_SZ, "c").ok()) {
        ::_exit(1);
      }
    }
    ::_exit(0);
  }
  auto registry = Open();
  ASSERT_EQ(::write(go[1], "x", 1), 1);
  int failures = 0;
  for (int i = 0; i < kWrites; ++i) {
    if (!registry->CreateKey(kUser, "Shared").ok() ||
        !registry->SetValue(kUser, "Shared", "parent-" + std::to_string(i), REG_SZ, "p").ok()) {
      ++failures;
    }
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::close(go[0]);
  ::close(go[1]);
  EXPECT_EQ(failures, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // Both this process's cached registry and a fresh one see every value.
  auto fresh = Open();
  for (Registry* reader : {registry.get(), fresh.get()}) {
    auto info = reader->QueryKey(kUser, "Shared");
    ASSERT_TRUE(info.ok()) << info.status().ToString();
    EXPECT_EQ(info->value_count, 2u * kWrites);
  }
  for (int i = 0; i < kWrites; ++i) {
    EXPECT_TRUE(registry->GetValue(kUser, "Shared", "child-" + std::to_string(i)).ok()) << i;
    EXPECT_TRUE(registry->GetValue(kUser, "Shared", "parent-" + std::to_string(i)).ok()) << i;
  }
}

TEST_F(FileRegistryTest, DamagedHiveIsReportedAndNeverOverwritten) {
  {
    auto registry = Open();
    ASSERT_TRUE(registry->CreateKey(kUser, "K").ok());
    ASSERT_TRUE(registry->SetValue(kUser, "K", "v", REG_SZ, "value").ok());
    ASSERT_TRUE(registry->CreateKey(kMachine, "SOFTWARE\\M").ok());
  }
  const std::string hive = m_folder + "/HKCU.hive";
  const std::string good = ReadHost(hive);
  std::string flipped = good;
  flipped[flipped.size() - 3] = static_cast<char>(flipped[flipped.size() - 3] ^ 0x20);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"text", "this is not a hive"},
      {"empty", ""},
      {"cut in half", good.substr(0, good.size() / 2)},
      {"one byte more", good + "x"},
      {"flipped byte", flipped},
  };
  for (const Case& c : cases) {
    WriteHost(hive, c.bytes);
    auto registry = Open();
    auto read = registry->GetValue(kUser, "K", "v");
    EXPECT_EQ(read.status().code(), kErrorRegistryCorrupt) << c.what;
    EXPECT_NE(read.status().context().find(hive), std::string::npos) << read.status().ToString();
    EXPECT_EQ(registry->SetValue(kUser, "K", "v", REG_SZ, "new").code(), kErrorRegistryCorrupt)
        << c.what;
    EXPECT_EQ(registry->CreateKey(kUser, "Other").status().code(), kErrorRegistryCorrupt);
    EXPECT_EQ(ReadHost(hive), c.bytes) << c.what;
    // The other hive is unaffected.
    EXPECT_TRUE(registry->QueryKey(kMachine, "SOFTWARE\\M").ok()) << c.what;
  }
  // Once the file is mended, a registry object that met the damage reads it again.
  auto registry = Open();
  WriteHost(hive, "damaged");
  ASSERT_FALSE(registry->GetValue(kUser, "K", "v").ok());
  WriteHost(hive, good);
  EXPECT_EQ(registry->GetValue(kUser, "K", "v")->data, "value");
}

struct FaultCase {
  const char* name;
  testing::FaultKind kind;
  testing::FaultRepeat repeat;
};

class FileRegistryFaultTest : public FileRegistryTest,
                              public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FileRegistryFaultTest, FailedWriteLeavesOldOrNewContent) {
  {
    auto registry = Open();
    ASSERT_TRUE(registry->CreateKey(kUser, "K").ok());
    ASSERT_TRUE(registry->SetValue(kUser, "K", "v", REG_SZ, "old").ok());
  }
  for (std::uint64_t n = 1;; ++n) {
    ASSERT_TRUE(Open()->SetValue(kUser, "K", "v", REG_SZ, "old").ok());
    testing::FaultyFileSystem faulty(*m_fs);
    auto registry = Open(&faulty);
    ASSERT_EQ(registry->GetValue(kUser, "K", "v")->data, "old");  // cached before the fault
    testing::FaultPlan plan;
    plan.ops = testing::FileOpSet::Changing();
    plan.nth = n;
    plan.kind = GetParam().kind;
    plan.repeat = GetParam().repeat;
    plan.error = kErrorDiskFull;
    faulty.Arm(plan);
    Status status = registry->SetValue(kUser, "K", "v", REG_SZ, "new");
    bool reached = faulty.fault_reached();
    faulty.Disarm();

    std::string stored = Stored("K", "v");
    if (status.ok()) {
      EXPECT_EQ(stored, "new") << "fault at call " << n;
    } else {
      EXPECT_EQ(status.code(), kErrorDiskFull) << "fault at call " << n << ": "
                                               << status.ToString();
      EXPECT_TRUE(stored == "old" || stored == "new") << "fault at call " << n << ": " << stored;
    }
    // The failed object's own view is the file's, not a change it could not save.
    auto cached = registry->GetValue(kUser, "K", "v");
    ASSERT_TRUE(cached.ok()) << cached.status().ToString();
    EXPECT_EQ(cached->data, stored) << "fault at call " << n;
    if (!reached) {
      EXPECT_TRUE(status.ok());
      EXPECT_GT(n, 2u);
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FileRegistryFaultTest,
    ::testing::Values(
        FaultCase{"ErrorOnce", testing::FaultKind::Error, testing::FaultRepeat::Once},
        FaultCase{"ErrorFromThenOn", testing::FaultKind::Error, testing::FaultRepeat::FromThenOn},
        FaultCase{"ShortWrite", testing::FaultKind::ShortWrite, testing::FaultRepeat::Once}),
    [](const ::testing::TestParamInfo<FaultCase>& param_info) { return std::string(param_info.param.name); });

class FileRegistryCrashTest : public FileRegistryTest,
                              public ::testing::WithParamInterface<testing::CrashMode> {};

TEST_P(FileRegistryCrashTest, PowerCutLeavesOldOrNewContent) {
  {
    auto registry = Open();
    ASSERT_TRUE(registry->CreateKey(kUser, "K").ok());
  }
  for (std::uint64_t n = 1;; ++n) {
    ASSERT_TRUE(Open()->SetValue(kUser, "K", "v", REG_BINARY, std::string(700, 'o')).ok());
    testing::CrashFileSystem crash(*m_fs);
    auto registry = Open(&crash);
    crash.CrashAtFlush(n);
    Status status = registry->SetValue(kUser, "K", "v", REG_BINARY, std::string(700, 'n'));
    bool crashed = crash.crashed();
    ASSERT_TRUE(crash.ApplyCrash(GetParam()).ok());

    std::string stored = Stored("K", "v");
    EXPECT_TRUE(stored == std::string(700, 'o') || stored == std::string(700, 'n'))
        << "crash at flush " << n << ": " << stored.substr(0, 80);
    if (!crashed) {
      EXPECT_TRUE(status.ok()) << status.ToString();
      EXPECT_EQ(stored, std::string(700, 'n'));
      EXPECT_GT(n, 1u);
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Crashes, FileRegistryCrashTest,
                         ::testing::Values(testing::CrashMode::DropUnflushed,
                                           testing::CrashMode::TornWrite),
                         [](const ::testing::TestParamInfo<testing::CrashMode>& param_info) {
                           return param_info.param == testing::CrashMode::DropUnflushed
                                      ? std::string("DropUnflushed")
                                      : std::string("TornWrite");
                         });

}  // namespace
}  // namespace plat
