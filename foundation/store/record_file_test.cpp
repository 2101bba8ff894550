// Tests of the record file: its stored bytes, reading damaged stores and repairing them from the
// mirror, the in-memory list, and the property that matters most to its owners: whatever fails
// or crashes during a write, each copy holds either the old or the new store, never anything
// else. The last is proved three ways: a fault loop, a crash loop and a real writer process
// killed at many points.
#include "foundation/store/record_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/machine/file_system.h"
#include "platform/machine/machine.h"
#include "platform/testing/crash_file_system.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/faulty_file_system.h"
#include "platform/testing/temp_machine.h"

namespace vexa {
namespace {

using plat::testing::CrashFileSystem;
using plat::testing::CrashMode;
using plat::testing::FakeClock;
using plat::testing::FaultKind;
using plat::testing::FaultPlan;
using plat::testing::FaultRepeat;
using plat::testing::FaultyFileSystem;
using plat::testing::FileCall;
using plat::testing::FileOp;
using plat::testing::FileOpSet;
using plat::testing::TempMachine;

using Records = std::vector<std::string>;
using Bytes = std::optional<std::string>;  // a file's content; nullopt: no file

constexpr char kPath[] = "C:\\SysData\\User.db";
constexpr std::uint32_t kSize = 6;

// Two stores of kSize-byte records; bytes above 0x7F count as negative in the checksum.
const Records kOld = {std::string("alpha\x01", 6), std::string("\x80\xff\x7f\x00zz", 6),
                      std::string("charl3", 6)};
const Records kNew = {std::string("\xfe\xfe\xfe\xfe\xfe\xfe", 6), std::string("yankee", 6)};

void PutLe32(std::string& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes[offset + i] = static_cast<char>(value >> (8 * i));
  }
}

// The stored form of records, laid out here from the file format itself.
std::string Image(std::uint32_t record_size, const Records& records) {
  std::string bytes(320, '\0');
  std::memcpy(&bytes[0], "RecordFile 1.0", 14);
  std::uint32_t sum = 0;
  for (const std::string& record : records) {
    for (char c : record) {
      sum += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
    }
    bytes += record;
  }
  PutLe32(bytes, 304, record_size);
  PutLe32(bytes, 308, static_cast<std::uint32_t>(records.size()));
  PutLe32(bytes, 312, static_cast<std::uint32_t>(bytes.size()));
  PutLe32(bytes, 316, sum);
  return bytes;
}

// n bytes that run through every value, from a start that differs per record.
std::string Pattern(std::size_t n, int seed) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) {
    bytes[i] = static_cast<char>(seed * 101 + i * 37);
  }
  return bytes;
}

Records Contents(const RecordFile& file, std::uint32_t record_size = kSize) {
  Records records;
  for (int i = 0; i < file.GetCount(); ++i) {
    std::string record(record_size, '\0');
    EXPECT_EQ(file.GetAt(i, record.data()), 0);
    records.push_back(record);
  }
  return records;
}

void Fill(RecordFile& file, const Records& records) {
  file.RemoveAll();
  for (const std::string& record : records) {
    EXPECT_EQ(file.Add(record.data()), 0);
  }
}

FaultPlan PlanAt(std::uint64_t nth, FaultRepeat repeat = FaultRepeat::Once,
                 FaultKind kind = FaultKind::Error, plat::WinError error = plat::kErrorAccessDenied,
                 FileOpSet ops = FileOpSet::All()) {
  FaultPlan plan;
  plan.ops = ops;
  plan.nth = nth;
  plan.repeat = repeat;
  plan.kind = kind;
  plan.error = error;
  return plan;
}

// Counts every call and fails none.
FaultPlan CountOnly() { return PlanAt(UINT64_MAX); }

template <typename Info>
std::string NameOf(const Info& param_info) {
  return param_info.param.name;
}

// A temporary machine whose file system is a FaultyFileSystem over a CrashFileSystem over the
// host's, and whose clock is fake. Both wrappers pass everything through until armed. Helpers
// reach the files straight through the host's file system.
class RecordFileTest : public ::testing::Test {
 protected:
  RecordFileTest()
      : m_host(plat::NewHostFileSystem()),
        m_crash(*m_host),
        m_faulty(m_crash),
        m_temp(plat::MachineServices{&m_faulty, &m_clock, nullptr, nullptr}) {
    EXPECT_TRUE(m_host->CreateFolder(m_temp.root() + "/drive_c/SysData").ok());
  }

  std::string Main() { return m_temp.root() + "/drive_c/SysData/User.db"; }
  std::string Mirror() { return Main() + "~"; }

  Bytes Get(const std::string& host_path) {
    auto data = plat::ReadWholeFile(*m_host, host_path);
    if (!data.ok()) {
      return std::nullopt;
    }
    return data.value();
  }
  void Put(const std::string& host_path, const Bytes& data) {
    if (!data) {
      (void)m_host->Remove(host_path);
      return;
    }
    // Replaced whole, but not flushed: the tests need no durability from their own set-up.
    const std::string temp = host_path + ".put";
    auto file = m_host->Open(temp, plat::OpenMode::CreateTruncate);
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE((*file)->WriteAt(0, data->data(), data->size()).ok());
    ASSERT_TRUE((*file)->Close().ok());
    ASSERT_TRUE(m_host->Rename(temp, host_path).ok());
  }
  void PutStore(const Records& records) {
    Put(Main(), Image(kSize, records));
    Put(Mirror(), Image(kSize, records));
  }
  // Names in SysData other than the two copies (temporary files left behind).
  std::vector<std::string> Strays() {
    std::vector<std::string> strays;
    auto entries = m_host->ListFolder(m_temp.root() + "/drive_c/SysData");
    EXPECT_TRUE(entries.ok());
    for (const auto& entry : entries.value()) {
      if (entry.name != "User.db" && entry.name != "User.db~") {
        strays.push_back(entry.name);
      }
    }
    return strays;
  }
  // Each copy on disk is exactly one of the two stores, and a fresh object reads one of them.
  void ExpectOldOrNew(const std::string& context) {
    const std::string old_image = Image(kSize, kOld);
    const std::string new_image = Image(kSize, kNew);
    for (const std::string& path : {Main(), Mirror()}) {
      Bytes bytes = Get(path);
      EXPECT_TRUE(bytes == old_image || bytes == new_image) << context << ": " << path;
    }
    RecordFile fresh(kPath, kSize);
    EXPECT_EQ(fresh.ReadFile(), 0) << context;
    Records read = Contents(fresh);
    EXPECT_TRUE(read == kOld || read == kNew) << context;
  }

  std::unique_ptr<plat::FileSystem> m_host;
  CrashFileSystem m_crash;
  FaultyFileSystem m_faulty;
  FakeClock m_clock;
  TempMachine m_temp;
};

TEST_F(RecordFileTest, WritesTheStoredFormatByteForByte) {
  struct Case {
    const char* name;
    std::uint32_t record_size;
    Records records;
    std::string checksum_bytes;
  } cases[] = {
      {"empty", 4, {}, std::string("\x00\x00\x00\x00", 4)},
      {"mixed signs", 4, {"ABCD", std::string("\x80\x00\x00\x01", 4)},
       std::string("\x8b\x00\x00\x00", 4)},  // 65 + 66 + 67 + 68 - 128 + 1 = 139
      {"minus one", 1, {"\xff"}, "\xff\xff\xff\xff"},
      // Long enough for the block-wise sum; the expected image sums byte by byte.
      {"long records", 100, {Pattern(100, 1), Pattern(100, 2), Pattern(100, 3)}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordFile file(kPath, c.record_size);
    Fill(file, c.records);
    ASSERT_EQ(file.WriteFile(), 0);
    Bytes main = Get(Main());
    ASSERT_TRUE(main.has_value());
    EXPECT_EQ(*main, Image(c.record_size, c.records));
    if (!c.checksum_bytes.empty()) {
      EXPECT_EQ(main->substr(316, 4), c.checksum_bytes);
    }
    EXPECT_EQ(Get(Mirror()), main);
    EXPECT_TRUE(Strays().empty());

    RecordFile reader(kPath, c.record_size);
    EXPECT_EQ(reader.ReadFile(), 0);
    EXPECT_EQ(Contents(reader, c.record_size), c.records);
  }
}

TEST_F(RecordFileTest, ReadsAStoreWhoseMagicFieldHoldsOtherText) {
  std::string image = Image(kSize, kOld);
  std::memcpy(&image[0], "Something else!!", 16);
  Put(Main(), image);
  RecordFile file(kPath, kSize);
  EXPECT_EQ(file.ReadFile(), 0);
  EXPECT_EQ(Contents(file), kOld);
}

// What a damaged, missing or foreign file gives, with and without a mirror to repair from.
enum class Kept { Nothing, Old, New };
enum class MainAfter { Unchanged, MirrorCopy };

struct DamageCase {
  const char* name;
  Bytes main;
  Bytes mirror;
  int code;
  Kept kept;
  MainAfter main_after;
};

std::string WithChecksumOff(std::string image) {
  image[316] = static_cast<char>(image[316] + 1);
  return image;
}

// Records on disk after a header that never got written.
std::string WithZeroHeader(std::string image) {
  std::fill(image.begin(), image.begin() + 320, '\0');
  return image;
}

// A header whose count times size wraps to zero in 32 bits, in a 320-byte file.
std::string WrappingCount() {
  std::string image = Image(kSize, {});
  PutLe32(image, 308, 0x80000000u);
  return image;
}

const std::string kOldImage = Image(kSize, kOld);
const std::string kNewImage = Image(kSize, kNew);
const std::string kForeign = Image(45, {std::string(45, 'f')});

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

const DamageCase kDamageCases[] = {
    {"Sound", kOldImage, std::nullopt, 0, Kept::Old, MainAfter::Unchanged},
    {"MissingRepaired", std::nullopt, kNewImage, 0, Kept::New, MainAfter::MirrorCopy},
    {"EmptyRepaired", std::string(), kNewImage, 0, Kept::New, MainAfter::MirrorCopy},
    {"ShortHeaderRepaired", kOldImage.substr(0, 100), kNewImage, 0, Kept::New,
     MainAfter::MirrorCopy},
    {"ChecksumRepaired", WithChecksumOff(kOldImage), kNewImage, 0, Kept::New,
     MainAfter::MirrorCopy},
    {"ChecksumNoMirror", WithChecksumOff(kOldImage), std::nullopt, 4, Kept::Old,
     MainAfter::Unchanged},
    {"ChecksumDamagedMirror", WithChecksumOff(kOldImage), WithChecksumOff(kNewImage), 4,
     Kept::Old, MainAfter::Unchanged},
    {"TruncatedRepaired", kOldImage.substr(0, kOldImage.size() - 3), kNewImage, 0, Kept::New,
     MainAfter::MirrorCopy},
    {"TruncatedTruncatedMirror", kOldImage.substr(0, kOldImage.size() - 3),
     kNewImage.substr(0, 330), 4, Kept::Nothing, MainAfter::Unchanged},
    {"OversizedNoMirror", kOldImage + "extra", std::nullopt, 4, Kept::Nothing,
     MainAfter::Unchanged},
    {"ZeroHeaderRepaired", WithZeroHeader(kOldImage), kNewImage, 0, Kept::New,
     MainAfter::MirrorCopy},
    {"ZeroHeaderNoMirror", WithZeroHeader(kOldImage), std::nullopt, 4, Kept::Nothing,
     MainAfter::Unchanged},
    {"WrappingCount", WrappingCount(), std::nullopt, 4, Kept::Nothing, MainAfter::Unchanged},
    {"OtherRecordSizeNotRepaired", kForeign, kNewImage, 5, Kept::Nothing, MainAfter::Unchanged},
    {"MirrorOfOtherRecordSizeNotCopied", std::nullopt, kForeign, 4, Kept::Nothing,
     MainAfter::Unchanged},
};

class RecordFileDamageTest : public RecordFileTest,
                             public ::testing::WithParamInterface<DamageCase> {};

TEST_P(RecordFileDamageTest, ReadsRepairsOrRefuses) {
  const DamageCase& c = GetParam();
  Put(Main(), c.main);
  Put(Mirror(), c.mirror);
  RecordFile file(kPath, kSize);
  EXPECT_EQ(file.ReadFile(), c.code);
  Records expected = c.kept == Kept::Old ? kOld : c.kept == Kept::New ? kNew : Records{};
  EXPECT_EQ(Contents(file), expected);
  EXPECT_EQ(Get(Main()), c.main_after == MainAfter::Unchanged ? c.main : c.mirror);
  EXPECT_EQ(Get(Mirror()), c.mirror);
  EXPECT_TRUE(Strays().empty());
}

INSTANTIATE_TEST_SUITE_P(Stores, RecordFileDamageTest, ::testing::ValuesIn(kDamageCases),
                         NameOf<::testing::TestParamInfo<DamageCase>>);

TEST_F(RecordFileTest, ShortReadIsDamage) {
  Put(Main(), kOldImage);
  RecordFile file(kPath, kSize);
  // The first read is the header's, the second the records'.
  m_faulty.Arm(PlanAt(2, FaultRepeat::Once, FaultKind::ShortRead, plat::kErrorSuccess,
                      {FileOp::Read}));
  EXPECT_EQ(file.ReadFile(), 4);
  EXPECT_TRUE(m_faulty.fault_reached());
  EXPECT_EQ(file.GetCount(), 0);
  EXPECT_EQ(Get(Main()), kOldImage);
}

TEST_F(RecordFileTest, RepairsAtMostOncePerObject) {
  Put(Main(), WithChecksumOff(kOldImage));
  Put(Mirror(), WithChecksumOff(kNewImage));
  RecordFile file(kPath, kSize);
  EXPECT_EQ(file.ReadFile(), 4);
  // A sound mirror now would repair, but this object has had its attempt.
  Put(Mirror(), kNewImage);
  EXPECT_EQ(file.ReadFile(), 4);
  EXPECT_EQ(Get(Main()), WithChecksumOff(kOldImage));
  // A new object on the same store may repair again.
  RecordFile reopened(kPath, kSize);
  EXPECT_EQ(reopened.ReadFile(), 0);
  EXPECT_EQ(Contents(reopened), kNew);
}

TEST_F(RecordFileTest, EditsTheListInMemory) {
  RecordFile file(kPath, kSize);
  Fill(file, {"r0____", "r1____", "r2____"});
  std::string block(kSize, '?');
  for (int bad : {-1, 3, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(file.GetAt(bad, block.data()), 1);
    EXPECT_EQ(block, std::string(kSize, '?'));
    EXPECT_EQ(file.RecordAt(bad), nullptr);
    EXPECT_EQ(file.SetAt(bad, "xxxxxx"), 1);
    EXPECT_EQ(file.RemoveAt(bad), 1);
  }
  EXPECT_EQ(Contents(file), (Records{"r0____", "r1____", "r2____"}));

  // A part of a record: only bytes inside one record are given.
  EXPECT_EQ(file.GetAt(2, 1, kSize - 1, block.data()), 0);
  EXPECT_EQ(block.substr(0, kSize - 1), "2____");
  ASSERT_NE(file.RecordAt(2), nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.RecordAt(2)), kSize), "r2____");
  struct Part {
    int index;
    std::size_t offset;
    std::size_t length;
  };
  for (const Part& bad : {Part{3, 0, 1}, Part{-1, 0, 1}, Part{0, 0, kSize + 1},
                          Part{0, kSize, 1}, Part{0, 1, static_cast<std::size_t>(-1)}}) {
    SCOPED_TRACE(bad.index);
    std::string part(kSize, '?');
    EXPECT_EQ(file.GetAt(bad.index, bad.offset, bad.length, part.data()), 1);
    EXPECT_EQ(part, std::string(kSize, '?'));
  }

  EXPECT_EQ(file.SetAt(1, "s1____"), 0);
  EXPECT_EQ(file.RemoveAt(2), 0);  // the last: appending goes after the new last
  EXPECT_EQ(file.Add("a3____"), 0);
  EXPECT_EQ(file.RemoveAt(0), 0);
  EXPECT_EQ(Contents(file), (Records{"s1____", "a3____"}));
  EXPECT_EQ(file.RemoveAt(1), 0);
  EXPECT_EQ(file.RemoveAt(0), 0);  // the only one
  EXPECT_EQ(file.GetCount(), 0);
  EXPECT_EQ(file.Add("a4____"), 0);
  EXPECT_EQ(Contents(file), (Records{"a4____"}));
  EXPECT_EQ(file.RemoveAll(), 0);
  EXPECT_EQ(file.GetCount(), 0);
  EXPECT_EQ(file.GetAt(0, block.data()), 1);
}

TEST_F(RecordFileTest, RemovesManyRecordsInOneCall) {
  const Records all{"r0____", "r1____", "r2____", "r3____", "r4____", "r5____"};
  struct Case {
    std::vector<int> indexes;
    Records left;
  };
  for (const Case& c : {Case{{}, all},
                        Case{{0, 2, 4}, {"r1____", "r3____", "r5____"}},
                        Case{{5, 1, 3, 1}, {"r0____", "r2____", "r4____"}},
                        Case{{0, 1}, {"r2____", "r3____", "r4____", "r5____"}},
                        Case{{4, 5}, {"r0____", "r1____", "r2____", "r3____"}},
                        Case{{0, 1, 2, 3, 4, 5}, {}},
                        Case{{1, 6}, all},
                        Case{{-1, 2}, all}}) {
    SCOPED_TRACE(::testing::PrintToString(c.indexes));
    RecordFile file(kPath, kSize);
    Fill(file, all);
    const std::uint64_t before = file.Revision();
    const bool bad = c.left == all && !c.indexes.empty();
    EXPECT_EQ(file.RemoveAt(c.indexes), bad ? 1 : 0);
    EXPECT_EQ(Contents(file), c.left);
    EXPECT_EQ(file.Revision() != before, c.left != all);
    // What remains is a list like any other: appending goes after the new last.
    EXPECT_EQ(file.Add("new___"), 0);
    EXPECT_EQ(file.GetCount(), static_cast<int>(c.left.size()) + 1);
  }
}

// The pid of a process that has ended (and was reaped).
pid_t EndedPid() {
  pid_t child = ::fork();
  if (child == 0) {
    ::_exit(0);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  return child;
}

TEST_F(RecordFileTest, FirstReadRemovesOnlyTheTemporaryCopiesOfEndedWriters) {
  PutStore(kOld);
  const std::string ended = std::to_string(EndedPid());
  const std::string own = std::to_string(::getpid());
  const std::string running = std::to_string(::getppid());
  const std::vector<std::string> stale = {"User.db.tmp" + ended + "-0",
                                          "User.db~.tmp" + ended + "-17"};
  const std::vector<std::string> kept = {
      "User.db.tmp" + own + "-9",       // a writer of this process may be at work
      "User.db.tmp" + running + "-3",   // so may one of a running process
      "User.db.tmp" + ended,            // other shapes are not ours to judge
      "User.db.tmp" + ended + "-",
      "User.db.tmp" + ended + "-1x",
      "User.db.tmpx" + ended + "-1",
      "User.db.old" + ended + "-1",
      "Other.db.tmp" + ended + "-1",     // another store's
      "User.db.tmp" + ended + "-1.bak"};
  const std::string folder = m_temp.root() + "/drive_c/SysData/";
  for (const auto* names : {&stale, &kept}) {
    for (const std::string& name : *names) {
      Put(folder + name, std::string("secret"));
    }
  }
  RecordFile file(kPath, kSize);
  ASSERT_EQ(file.ReadFile(), 0);
  std::vector<std::string> left = Strays();
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
}

TEST_F(RecordFileTest, CopiesAreWrittenReadableByTheOwnerOnly) {
  // Names this process will use, left readable by all by an earlier process with the same pid:
  // they must not be reused with their mode.
  const std::string folder = m_temp.root() + "/drive_c/SysData/";
  for (int n = 0; n < 8; ++n) {
    for (const std::string& copy : {std::string("User.db"), std::string("User.db~")}) {
      const std::string name = folder + copy + ".tmp" + std::to_string(::getpid()) + "-" +
                               std::to_string(n);
      Put(name, std::string("planted"));
      ASSERT_EQ(::chmod(name.c_str(), 0644), 0);
    }
  }
  RecordFile file(kPath, kSize);
  Fill(file, kNew);
  ASSERT_EQ(file.WriteFile(), 0);
  for (const std::string& path : {Main(), Mirror()}) {
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0) << path;
    EXPECT_EQ(info.st_mode & 0777, 0600u) << path;
    EXPECT_EQ(Get(path), Image(kSize, kNew)) << path;
  }
}

TEST_F(RecordFileTest, PathOfTooManyCharactersTouchesNoFile) {
  // Without the guard, the mirror of "no path" would be "~", a file in C:\.
  Put(m_temp.root() + "/drive_c/~", kOldImage);
  RecordFile file("C:\\SysData\\" + std::string(245, 'u'), kSize);
  Fill(file, kNew);
  m_faulty.Arm(CountOnly());
  EXPECT_EQ(file.WriteFile(), 2);
  EXPECT_EQ(file.ReadFile(), 4);
  EXPECT_EQ(file.GetCount(), 0);
  EXPECT_EQ(m_faulty.matching_calls(), 0u);
  EXPECT_EQ(Get(m_temp.root() + "/drive_c/~"), kOldImage);
}

TEST_F(RecordFileTest, LockTimeOutTouchesNothing) {
  PutStore(kOld);
  RecordFile file(kPath, kSize);
  Fill(file, kNew);
  // The writer stops at its first open until the other calls have given up on the lock.
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool release = false;
  m_faulty.SetCallHook([&](const FileCall& call) {
    if (call.op != FileOp::Open) {
      return;
    }
    std::unique_lock<std::mutex> lock(mutex);
    entered = true;
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
  });
  int written = -1;
  std::thread writer([&] { written = file.WriteFile(); });
  {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return entered; });
  }
  for (auto call : {&RecordFile::ReadFile, &RecordFile::WriteFile}) {
    int result = -1;
    std::atomic<bool> done{false};
    std::thread waiter([&] {
      result = (file.*call)();
      done = true;
    });
    while (!done) {
      m_clock.Advance(1000000);  // the lock waits on the machine's clock
      std::this_thread::yield();
    }
    waiter.join();
    EXPECT_EQ(result, 6);
    EXPECT_EQ(file.GetCount(), 2);
  }
  EXPECT_EQ(Get(Main()), kOldImage);
  {
    std::lock_guard<std::mutex> lock(mutex);
    release = true;
  }
  changed.notify_all();
  writer.join();
  m_faulty.SetCallHook(nullptr);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(Get(Main()), kNewImage);
}

TEST_F(RecordFileTest, CopyWholeFileReplacesTheTargetWholeOrNotAtAll) {
  const std::string big(25000, '\x9c');  // more than two chunks of 10,240 bytes
  Put(m_temp.root() + "/drive_c/from.bin", big);
  Put(m_temp.root() + "/drive_c/to.bin", std::string("old"));
  EXPECT_EQ(RecordFile::CopyWholeFile("C:\\missing.bin", "C:\\to.bin"), 0);
  EXPECT_EQ(Get(m_temp.root() + "/drive_c/to.bin"), std::string("old"));

  m_faulty.Arm(PlanAt(2, FaultRepeat::Once, FaultKind::ShortWrite, plat::kErrorDiskFull,
                      {FileOp::Write}));
  EXPECT_EQ(RecordFile::CopyWholeFile("C:\\from.bin", "C:\\to.bin"), 0);
  EXPECT_TRUE(m_faulty.fault_reached());
  m_faulty.Disarm();
  EXPECT_EQ(Get(m_temp.root() + "/drive_c/to.bin"), std::string("old"));

  EXPECT_EQ(RecordFile::CopyWholeFile("C:\\from.bin", "C:\\TO.BIN"), 25000);
  EXPECT_EQ(Get(m_temp.root() + "/drive_c/to.bin"), big);
  EXPECT_EQ(RecordFile::CopyWholeFile(nullptr, "C:\\to.bin"), 0);
}

// Every failure point of WriteFile, failing once or from then on, with each kind of failure.
struct FaultFlavour {
  const char* name;
  FaultRepeat repeat;
  FaultKind kind;
  plat::WinError error;
};

void PrintTo(const FaultFlavour& f, std::ostream* os) { *os << f.name; }

const FaultFlavour kFlavours[] = {
    {"DeniedOnce", FaultRepeat::Once, FaultKind::Error, plat::kErrorAccessDenied},
    {"InUseOnce", FaultRepeat::Once, FaultKind::Error, plat::kErrorSharingViolation},
    {"DiskFullOnce", FaultRepeat::Once, FaultKind::Error, plat::kErrorDiskFull},
    {"ShortWriteOnce", FaultRepeat::Once, FaultKind::ShortWrite, plat::kErrorDiskFull},
    {"DeniedFromThenOn", FaultRepeat::FromThenOn, FaultKind::Error, plat::kErrorAccessDenied},
    {"DiskFullFromThenOn", FaultRepeat::FromThenOn, FaultKind::Error, plat::kErrorDiskFull},
    {"ShortWriteFromThenOn", FaultRepeat::FromThenOn, FaultKind::ShortWrite,
     plat::kErrorDiskFull},
};

class RecordFileFaultTest : public RecordFileTest,
                            public ::testing::WithParamInterface<FaultFlavour> {
 protected:
  FaultPlan FlavourAt(std::uint64_t n) {
    const FaultFlavour& f = GetParam();
    return PlanAt(n, f.repeat, f.kind, f.error);
  }
};

TEST_P(RecordFileFaultTest, WriteLeavesOldOrNewStore) {
  bool completed = false;
  for (std::uint64_t n = 1; !completed && n < 200; ++n) {
    const std::string context = "fault at call " + std::to_string(n);
    PutStore(kOld);
    RecordFile file(kPath, kSize);
    Fill(file, kNew);
    m_faulty.Arm(FlavourAt(n));
    int result = file.WriteFile();
    completed = !m_faulty.fault_reached();
    m_faulty.Disarm();
    if (completed) {
      EXPECT_EQ(result, 0) << context;
    } else {
      EXPECT_TRUE(result == 0 || result == 2 || result == 3) << context << ": " << result;
    }
    ExpectOldOrNew(context);
    if (result == 0) {
      EXPECT_EQ(Get(Main()), kNewImage) << context;
      EXPECT_EQ(Get(Mirror()), kNewImage) << context;
    }
    if (GetParam().repeat == FaultRepeat::Once) {
      EXPECT_TRUE(Strays().empty()) << context;
    }
    // What the owners do after a failed write: read back what is on disk.
    EXPECT_EQ(file.ReadFile(), 0) << context;
  }
  EXPECT_TRUE(completed);
}

TEST_P(RecordFileFaultTest, RepairLeavesTheFileDamagedOrRepaired) {
  const std::string damaged = WithZeroHeader(kOldImage);
  bool completed = false;
  for (std::uint64_t n = 1; !completed && n < 200; ++n) {
    const std::string context = "fault at call " + std::to_string(n);
    Put(Main(), damaged);
    Put(Mirror(), kNewImage);
    RecordFile file(kPath, kSize);
    m_faulty.Arm(FlavourAt(n));
    int result = file.ReadFile();
    completed = !m_faulty.fault_reached();
    m_faulty.Disarm();
    EXPECT_TRUE(result == 0 || result == 4) << context << ": " << result;
    EXPECT_EQ(Contents(file), result == 0 ? kNew : Records{}) << context;
    Bytes main = Get(Main());
    EXPECT_TRUE(main == damaged || main == kNewImage) << context;
    EXPECT_EQ(Get(Mirror()), kNewImage) << context;
    if (completed) {
      EXPECT_EQ(result, 0) << context;
    }
  }
  EXPECT_TRUE(completed);
}

INSTANTIATE_TEST_SUITE_P(Flavours, RecordFileFaultTest, ::testing::ValuesIn(kFlavours),
                         NameOf<::testing::TestParamInfo<FaultFlavour>>);

class RecordFileCrashTest : public RecordFileTest,
                            public ::testing::WithParamInterface<CrashMode> {};

TEST_P(RecordFileCrashTest, CrashAtAnyFlushLeavesOldOrNewStore) {
  bool completed = false;
  std::uint64_t n = 1;
  for (; !completed && n < 100; ++n) {
    const std::string context = "crash at flush " + std::to_string(n);
    PutStore(kOld);
    ASSERT_TRUE(m_crash.ApplyCrash(GetParam()).ok());  // what is on disk now is durable
    RecordFile file(kPath, kSize);
    Fill(file, kNew);
    m_crash.CrashAtFlush(n);
    int result = file.WriteFile();
    completed = !m_crash.crashed();
    ASSERT_TRUE(m_crash.ApplyCrash(GetParam()).ok()) << context;
    ExpectOldOrNew(context);
    if (completed) {
      EXPECT_EQ(result, 0) << context;
      EXPECT_EQ(Get(Main()), kNewImage) << context;
      EXPECT_EQ(Get(Mirror()), kNewImage) << context;
    }
  }
  EXPECT_TRUE(completed);
  EXPECT_GE(n, 4u) << "a write flushes both copies and their folder";
}

// The crash model must be able to fail a writer: rewriting a copy in place, as a plain truncate
// and write does, loses it when the power goes before the flush.
TEST_P(RecordFileCrashTest, InPlaceRewriteIsLostByTheCrashModel) {
  Put(Main(), kOldImage);
  ASSERT_TRUE(m_crash.ApplyCrash(GetParam()).ok());
  m_crash.CrashAtFlush(1);
  {
    auto file = m_temp.machine().fs().Open(Main(), plat::OpenMode::CreateTruncate);
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE((*file)->WriteAt(0, kNewImage.data(), kNewImage.size()).ok());
    EXPECT_FALSE((*file)->Flush().ok());
  }
  ASSERT_TRUE(m_crash.ApplyCrash(GetParam()).ok());
  RecordFile reader(kPath, kSize);
  EXPECT_EQ(reader.ReadFile(), 4);
}

INSTANTIATE_TEST_SUITE_P(Modes, RecordFileCrashTest,
                         ::testing::Values(CrashMode::DropUnflushed, CrashMode::TornWrite),
                         [](const ::testing::TestParamInfo<CrashMode>& param_info) {
                           return std::string(plat::testing::CrashModeName(param_info.param));
                         });

// A real writer process, killed with SIGKILL: it rewrites the store in a loop, alternating the
// new and the old content, and reports each finished write on a pipe.
class RecordFileKillTest : public RecordFileTest {
 protected:
  // Runs the writer in a child. kill_at_call > 0: the child kills itself at that file-system
  // call. Otherwise the parent kills it once it has reported writes_before_kill writes.
  void RunWriter(std::uint64_t kill_at_call, int writes_before_kill) {
    int progress[2];
    ASSERT_EQ(::pipe(progress), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(progress[0]);
      ::_exit(Writer(kill_at_call, progress[1]));
    }
    ::close(progress[1]);
    if (kill_at_call == 0) {
      char byte;
      for (int i = 0; i < writes_before_kill; ++i) {
        ASSERT_EQ(::read(progress[0], &byte, 1), 1);
      }
      ::kill(child, SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(progress[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
  }

  int Writer(std::uint64_t kill_at_call, int progress_fd) {
    auto host = plat::NewHostFileSystem();
    FaultyFileSystem faulty(*host);
    auto machine = plat::Machine::Open(m_temp.root(), plat::MachineServices{&faulty});
    if (!machine.ok()) {
      return 10;
    }
    plat::ScopedMachine scope(*machine.value());
    if (kill_at_call > 0) {
      FaultPlan plan = PlanAt(kill_at_call);
      plan.on_fault = [](const FileCall&) { ::raise(SIGKILL); };
      faulty.Arm(plan);
    }
    RecordFile file(kPath, kSize);
    for (int round = 0; round < 100; ++round) {
      Fill(file, round % 2 == 0 ? kNew : kOld);
      if (file.WriteFile() != 0) {
        return 11;
      }
      char byte = 'w';
      if (::write(progress_fd, &byte, 1) != 1) {
        return 12;
      }
    }
    return 13;  // never killed
  }
};

TEST_F(RecordFileKillTest, KilledWriterLeavesOldOrNewStore) {
  // How many file-system calls one write makes, so every point of two writes is reached.
  PutStore(kOld);
  std::uint64_t calls_per_write = 0;
  {
    RecordFile file(kPath, kSize);
    Fill(file, kNew);
    m_faulty.Arm(CountOnly());
    ASSERT_EQ(file.WriteFile(), 0);
    calls_per_write = m_faulty.matching_calls();
    m_faulty.Disarm();
  }
  ASSERT_GT(calls_per_write, 0u);
  PutStore(kOld);
  for (std::uint64_t n = 1; n <= 2 * calls_per_write + 1; ++n) {
    RunWriter(n, 0);
    ExpectOldOrNew("killed at call " + std::to_string(n));
  }
  for (int writes = 1; writes <= 12; ++writes) {
    RunWriter(0, writes);
    ExpectOldOrNew("killed after " + std::to_string(writes) + " writes");
  }
  // Each check above opened the store afresh, which takes what the killed writers left.
  EXPECT_EQ(Strays(), std::vector<std::string>{});
}

}  // namespace
}  // namespace vexa
