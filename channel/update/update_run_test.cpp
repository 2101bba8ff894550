// The update run end to end: a real HTTPS update host on 127.0.0.1, packages signed at test time,
// the machine's regsvr32.exe registering a real COM library, and processes killed at every file
// call of a run.
#include "channel/update/update_run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <iterator>
#include <random>

#include "channel/update/manifest_parser.h"
#include "channel/update/testing/update_portal.h"
#include "channel/update/update_check.h"
#include "platform/kernel/reboot.h"
#include "platform/registry/registry_api.h"
#include "platform/testing/faulty_file_system.h"
#include "platform/testing/temp_machine.h"
#include "platform/testing/version_note_file.h"

namespace vexaclient {
namespace {

using plat::testing::CannedReply;
using plat::testing::Ending;
using plat::testing::ElfWithVersion;
using plat::testing::FaultPlan;
using plat::testing::FaultyFileSystem;
using plat::testing::FileCall;
using plat::testing::FileOpSet;
using plat::testing::HttpResponse;
using plat::testing::TempMachine;
using testing::ManifestEntry;
using testing::UpdatePortal;
using testing::ZipOptions;

constexpr char kSystem[] = "C:\\WINDOWS\\system32\\";

UpdatePortal& Portal() {
  static UpdatePortal* portal = new UpdatePortal();
  return *portal;
}

std::string ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return "<none>";
  }
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool ComTestRegistered() {
  plat::HKEY key = nullptr;
  if (plat::RegOpenKeyExA(plat::HKEY_CLASSES_ROOT, "ComTest.Control.1", 0, plat::KEY_READ, &key) !=
      plat::ERROR_SUCCESS) {
    return false;
  }
  plat::RegCloseKey(key);
  return true;
}

// What one test publishes: old files installed, new ones on the portal under the test's folder.
struct Release {
  std::string folder;    // "/<test>/" on the portal
  std::string manifest;  // AutoUpdate.xml
  std::map<std::string, std::string> old_files;
  std::map<std::string, std::string> new_files;  // as installed after the update (signed)
};

class UpdateRunTest : public ::testing::Test {
 protected:
  explicit UpdateRunTest(plat::MachineServices services = {})
      : m_machine(services, Portal().MachineSettings() + "[update]\nregistration_timeout_ms=30000\n") {
    std::filesystem::create_symlink(REGSVR32_FILE, Host("regsvr32.exe"));
  }

  std::string Host(const std::string& name) { return m_machine.Host(kSystem + name); }
  void Install(const std::string& name, const std::string& bytes) {
    std::ofstream(Host(name), std::ios::binary | std::ios::trunc) << bytes;
  }
  std::string Installed(const std::string& name) { return ReadHost(Host(name)); }

  // Old.dll (installed 1,0,1,3; a plain signed file), Pack.dll (installed 1,0,9,0; a zip
  // package of 1.0.10.0), ComTest.dll (new, registered), Readme.txt (new, plain).
  Release StandardRelease(const std::string& folder) {
    // Signing takes the openssl program a while: a release is made once and installed again.
    static std::map<std::string, Release>* made = new std::map<std::string, Release>();
    auto found = made->find(folder);
    if (found != made->end()) {
      for (const auto& [name, bytes] : found->second.old_files) {
        Install(name, bytes);
      }
      return found->second;
    }
    Release release;
    release.folder = "/" + folder + "/";
    const std::string url = Portal().HostAndPort() + release.folder;
    release.old_files["Old.dll"] = ElfWithVersion("1, 0, 1, 3", 1000);
    release.old_files["Pack.dll"] = ElfWithVersion("1, 0, 9, 0", 1000);
    release.new_files["Old.dll"] = Portal().Signed(ElfWithVersion("1, 0, 1, 4", 300000, "Old.dll"));
    release.new_files["Pack.dll"] =
        Portal().Signed(ElfWithVersion("1, 0, 10, 0", 200000, "Pack.dll"));
    release.new_files["ComTest.dll"] = Portal().Signed(ReadHost(COMTEST_LIBRARY_FILE));
    release.new_files["Readme.txt"] = Portal().Signed("read me");
    Portal().Publish(release.folder + "Old.dll", release.new_files["Old.dll"]);
    Portal().Publish(release.folder + "Pack.zip",
                     Portal().Signed(UpdatePortal::Zip("Pack.dll", release.new_files["Pack.dll"])));
    Portal().Publish(release.folder + "ComTest.dll", release.new_files["ComTest.dll"]);
    Portal().Publish(release.folder + "Readme.txt", release.new_files["Readme.txt"]);
    release.manifest = ManifestEntry("Old.dll", "1.0.1.4", url, "300", "n", "n") +
                       ManifestEntry("Pack.dll", "1.0.10.0", url, "200", "y", "n") +
                       ManifestEntry("ComTest.dll", "1.0.0.1", url, "100", "N", "y") +
                       ManifestEntry("Readme.txt", "1", url, "1", "n", "n");
    for (const auto& [name, bytes] : release.old_files) {
      Install(name, bytes);
    }
    (*made)[folder] = release;
    return release;
  }

  // The run as the dialog makes it, without the dialog's pauses.
  UpdateRunResult Run(const std::string& manifest, CUpdateList* list) {
    CManifestParser().Parse(manifest, list);
    list->Analyse("C:\\WINDOWS\\system32");
    UpdateSettings settings = UpdateSettings::FromMachine();
    settings.pause_after_download_ms = 0;
    UpdateRun run(*list, settings);
    EXPECT_TRUE(run.PrepareStagingFolder().ok());
    return run.Run({});
  }

  TempMachine m_machine;
};

TEST_F(UpdateRunTest, InstallsEveryNewerFileAndRegistersItInPlace) {
  Release release = StandardRelease("complete");
  CUpdateList list;
  UpdateRunResult result = Run(release.manifest, &list);
  ASSERT_TRUE(result.downloaded) << result.failed_name;
  EXPECT_FALSE(list.reboot_needed());
  for (const auto& [name, bytes] : release.new_files) {
    EXPECT_TRUE(Installed(name) == bytes) << name;
  }
  EXPECT_TRUE(ComTestRegistered());
  EXPECT_EQ(ReadHost(Host("jupdate")), "<none>");
  EXPECT_EQ(Installed("jupdate.pending"), "<none>");
  auto renames = plat::ListPendingRenames(m_machine.machine());
  ASSERT_TRUE(renames.ok());
  EXPECT_TRUE(renames->empty());

  // Nothing is newer any more: a second look finds nothing to do.
  CUpdateList again;
  CManifestParser().Parse(release.manifest, &again);
  again.Analyse("C:\\WINDOWS\\system32");
  EXPECT_EQ(again.GetCount(), 0);
}

TEST_F(UpdateRunTest, AFailedEntryLeavesEveryInstalledFileUntouched) {
  const std::string content = ElfWithVersion("1, 0, 1, 4", 4096, "Bad.dll");
  // Signed by the publisher, but an older release of Bad.dll, and another of its libraries.
  const std::string older = Portal().Signed(ElfWithVersion("1, 0, 1, 0", 4096, "Bad.dll"));
  const std::string other = Portal().Signed(ElfWithVersion("1, 0, 1, 4", 4096, "Other.dll"));
  ZipOptions slip;
  slip.entry_name = "../Bad.dll";
  ZipOptions encrypted;
  encrypted.password = "pw";
  ZipOptions crc;
  crc.lie = true;
  crc.claimed_size = content.size();
  crc.claimed_crc = 1;
  struct Case {
    const char* name;
    const char* zip_flag;
    CannedReply reply;
    const char* why = "";  // in the one log line the refusal writes
  };
  auto ok = [](const std::string& body) { return CannedReply{HttpResponse(200, body), Ending::KeepAlive}; };
  const Case cases[] = {
      {"missing on the server", "n", {HttpResponse(404, "no"), Ending::KeepAlive}},
      {"the server hangs", "n", {"", Ending::Hang}},
      {"the server closes early", "n",
       {HttpResponse(200, Portal().Signed(content)).substr(0, 3000), Ending::Close}},
      {"the server trickles after the headers", "n",
       {"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nabc", Ending::Hang}},
      {"unsigned", "n", ok(content)},
      {"signed by a stranger", "n", ok(Portal().SignedByStranger(content))},
      {"signature damaged", "n",
       ok([&] {
         std::string bytes = Portal().Signed(content);
         bytes[100] ^= 1;
         return bytes;
       }())},
      {"unsigned package", "y", ok(UpdatePortal::Zip("Bad.dll", Portal().Signed(content)))},
      {"signed package of an unsigned file", "y", ok(Portal().Signed(UpdatePortal::Zip("Bad.dll", content)))},
      {"package that is not a zip", "y", ok(Portal().Signed("not a zip"))},
      {"zip-slip", "y", ok(Portal().Signed(UpdatePortal::Zip("Bad.dll", Portal().Signed(content), slip)))},
      {"encrypted entry", "y",
       ok(Portal().Signed(UpdatePortal::Zip("Bad.dll", Portal().Signed(content), encrypted)))},
      {"CRC error", "y", ok(Portal().Signed(UpdatePortal::Zip("Bad.dll", content, crc)))},
      {"zip bomb", "y",
       ok(Portal().Signed(UpdatePortal::Zip("Bad.dll", Portal().Signed(std::string(3 << 20, '\0')))))},
      {"an older release (a rollback)", "n", ok(older),
       "is version 1.0.1.0, not the 1.0.1.4 its entry names"},
      {"another library of the publisher", "n", ok(other),
       "is Other.dll, not the Bad.dll its entry names"},
      {"an older release in a package", "y", ok(Portal().Signed(UpdatePortal::Zip("Bad.dll", older))),
       "is version 1.0.1.0, not the 1.0.1.4 its entry names"},
      {"another library of the publisher in a package", "y",
       ok(Portal().Signed(UpdatePortal::Zip("Bad.dll", other))),
       "is Other.dll, not the Bad.dll its entry names"},
      {"a library without a version record", "n", ok(Portal().Signed("no record")),
       "carries no version record"},
  };
  (void)m_machine.machine().SetSetting("update", "max_unpacked_bytes", std::to_string(2 << 20));
  // The hanging servers are given up on after a second.
  (void)m_machine.machine().SetSetting("inet", "stall_timeout_ms", "1000");
  int index = 0;
  for (const Case& c : cases) {
    const std::string folder = "/failing" + std::to_string(index++) + "/";
    const std::string url = Portal().HostAndPort() + folder;
    Install("Old.dll", ElfWithVersion("1, 0, 1, 3"));
    Install("Bad.dll", ElfWithVersion("1, 0, 1, 3"));
    Portal().Publish(folder + "Old.dll", Portal().Signed(ElfWithVersion("1, 0, 1, 4", 0, "Old.dll")));
    Portal().PublishReply(folder + (c.zip_flag[0] == 'y' ? "Bad.zip" : "Bad.dll"), c.reply);
    const std::string log_before = Installed("VEXALog.txt");
    CUpdateList list;
    UpdateRunResult result =
        Run(ManifestEntry("Old.dll", "1.0.1.4", url, "1", "n", "y") +
                ManifestEntry("Bad.dll", "1.0.1.4", url, "1", c.zip_flag, "y"),
            &list);
    const std::string log = Installed("VEXALog.txt").substr(log_before == "<none>" ? 0 : log_before.size());
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << c.name << ": " << log;
    EXPECT_NE(log.find(c.why), std::string::npos) << c.name << ": " << log;
    EXPECT_FALSE(result.downloaded) << c.name;
    EXPECT_EQ(result.failed_name, "Bad.dll") << c.name;
    EXPECT_EQ(Installed("Old.dll"), ElfWithVersion("1, 0, 1, 3")) << c.name;
    EXPECT_EQ(Installed("Bad.dll"), ElfWithVersion("1, 0, 1, 3")) << c.name;
    EXPECT_EQ(Installed("jupdate\\Bad.dll"), "<none>") << c.name;
    EXPECT_EQ(Installed("jupdate.pending"), "<none>") << c.name;
    EXPECT_EQ(ReadHost(m_machine.Host("C:\\WINDOWS\\system32\\..\\..\\Bad.dll")), "<none>") << c.name;
  }
}

// Constructed before the machine that uses it.
struct FaultyFiles {
  std::unique_ptr<plat::FileSystem> host = plat::NewHostFileSystem();
  FaultyFileSystem faulty{*host};
};

class UpdateRunFaultTest : private FaultyFiles, public UpdateRunTest {
 protected:
  UpdateRunFaultTest() : UpdateRunTest(plat::MachineServices{&faulty}) {}
  FaultyFileSystem& m_faulty = faulty;
};

// The NT family keeps the renames through MoveFileEx, the Windows 9x family in wininit.ini; a
// reboot puts the file in place on both.
TEST_F(UpdateRunFaultTest, AFileThatCannotBeReplacedWaitsForTheReboot) {
  for (const char* platform : {"NT", "9x"}) {
    SCOPED_TRACE(platform);
    ASSERT_TRUE(m_machine.machine().SetSetting("windows", "platform", platform).ok());
    Release release = StandardRelease("reboot");
    FaultPlan plan;
    plan.ops = {plat::testing::FileOp::Rename};
    plan.path_contains = "jupdate/Old.dll\n";
    plan.error = plat::kErrorSharingViolation;
    m_faulty.Arm(plan);
    CUpdateList list;
    ASSERT_TRUE(Run(release.manifest, &list).downloaded);
    m_faulty.Disarm();
    EXPECT_TRUE(list.reboot_needed());
    EXPECT_TRUE(Installed("Old.dll") == release.old_files["Old.dll"]);
    EXPECT_TRUE(Installed("Pack.dll") == release.new_files["Pack.dll"]);
    EXPECT_EQ(Installed("jupdate\\success.txt"), "");
    auto renames = plat::ListPendingRenames(m_machine.machine());
    ASSERT_TRUE(renames.ok());
    ASSERT_EQ(renames->size(), 2u);
    EXPECT_EQ((*renames)[0].from, std::string(kSystem) + "jupdate\\Old.dll");
    EXPECT_EQ((*renames)[0].to, std::string(kSystem) + "Old.dll");
    EXPECT_EQ((*renames)[1].from, std::string(kSystem) + "jupdate\\success.txt");
    EXPECT_EQ((*renames)[1].to, "");
    std::ifstream wininit(m_machine.Host("C:\\WINDOWS\\wininit.ini"));
    EXPECT_EQ(static_cast<bool>(wininit), std::string(platform) == "9x");

    std::vector<std::string> outcome;
    ASSERT_TRUE(plat::Reboot(m_machine.machine(), &outcome).ok());
    EXPECT_TRUE(Installed("Old.dll") == release.new_files["Old.dll"]);
    EXPECT_EQ(Installed("jupdate\\success.txt"), "<none>");
  }
}

// Kills: a child process runs the whole update (manifest included) and is killed with SIGKILL
// at its Nth file-system call that changes something: the first, each of the last ones, and
// others drawn at random (the seed is printed; VEXA_TEST_SEED replays it) from the calls an
// undisturbed run makes. After each kill every installed file must be the old or the new one,
// and a second, undisturbed run must finish the work: every file new, the library registered,
// no journal left.
class KillFixture : public UpdateRunTest {
 public:
  void TestBody() override {}
  using UpdateRunTest::Installed;
  using UpdateRunTest::m_machine;
  using UpdateRunTest::StandardRelease;
};

// The whole update as one process makes it; with kill_at > 0 the process dies at that call.
// Returns 1 + the changing calls made, or 0 when the update did not complete.
std::uint64_t RunUpdate(const std::string& root, std::uint64_t kill_at) {
  auto host = plat::NewHostFileSystem();
  FaultyFileSystem faulty(*host);
  auto machine = plat::Machine::Open(root, plat::MachineServices{&faulty});
  if (!machine.ok()) {
    return 0;
  }
  plat::ScopedMachine scope(*machine.value());
  FaultPlan plan;
  plan.ops = FileOpSet::Changing();
  plan.nth = kill_at > 0 ? kill_at : ~std::uint64_t{0};
  plan.on_fault = [](const FileCall&) { ::raise(SIGKILL); };
  faulty.Arm(plan);
  UpdateSettings settings = UpdateSettings::FromMachine();
  settings.pause_after_download_ms = 0;
  FinishPendingWork(settings);
  CUpdateList list;
  if (!FetchUpdateList(&list)) {
    return 0;
  }
  // As the update check does: nothing newer, nothing to run.
  if (list.GetCount() > 0) {
    UpdateRun run(list, settings);
    if (!run.PrepareStagingFolder().ok() || !run.Run({}).downloaded) {
      return 0;
    }
  }
  return faulty.matching_calls() + 1;
}

TEST(UpdateKillTest, AKilledRunLeavesOldOrNewFilesAndTheNextRunFinishes) {
  std::uint64_t calls = 0;
  {
    KillFixture fixture;
    Release release = fixture.StandardRelease("kill");
    Portal().Publish("/update/AutoUpdate.xml", release.manifest);
    calls = RunUpdate(fixture.m_machine.root(), 0) - 1;
  }
  ASSERT_GT(calls, 10u);
  const char* replay = std::getenv("VEXA_TEST_SEED");
  const unsigned seed = replay != nullptr ? static_cast<unsigned>(std::strtoul(replay, nullptr, 10))
                                          : std::random_device()();
  std::printf("kill test: %llu changing calls, seed %u\n", static_cast<unsigned long long>(calls), seed);
  std::mt19937 random(seed);
  // The last calls put files in place and register them, where a kill does the most harm:
  // each of them is a kill point, and random ones among the rest.
  constexpr std::uint64_t kLastCalls = 12;
  std::vector<std::uint64_t> points = {1};
  for (int i = 0; i < 5; ++i) {
    points.push_back(std::uniform_int_distribution<std::uint64_t>(2, calls - kLastCalls)(random));
  }
  for (std::uint64_t n = calls - kLastCalls + 1; n <= calls; ++n) {
    points.push_back(n);
  }
  for (std::uint64_t kill_at : points) {
    KillFixture fixture;
    Release release = fixture.StandardRelease("kill");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::_exit(RunUpdate(fixture.m_machine.root(), kill_at) > 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "kill at " << kill_at << ": status " << status;
    for (const auto& [name, bytes] : release.new_files) {
      const std::string now = fixture.Installed(name);
      const auto old = release.old_files.find(name);
      const std::string before = old == release.old_files.end() ? "<none>" : old->second;
      EXPECT_TRUE(now == bytes || now == before) << name << " after a kill at call " << kill_at;
    }
    ASSERT_GT(RunUpdate(fixture.m_machine.root(), 0), 0u) << "after a kill at call " << kill_at;
    for (const auto& [name, bytes] : release.new_files) {
      EXPECT_TRUE(fixture.Installed(name) == bytes) << name << " after a kill at call " << kill_at;
    }
    EXPECT_TRUE(ComTestRegistered()) << "after a kill at call " << kill_at;
    EXPECT_EQ(fixture.Installed("jupdate.pending"), "<none>") << "after a kill at call " << kill_at;
  }
}

}  // namespace
}  // namespace vexaclient
