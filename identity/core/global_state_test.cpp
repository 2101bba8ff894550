// Tests of the process state on temporary machines: first and later runs, a fault loop that fails
// each registry write of a first run in turn, failures that must leave nothing behind, and a
// forked process that competes for the single-instance flag.
#include "identity/core/global_state.h"

#include <gtest/gtest.h>
#include <openssl/hmac.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "foundation/file_util.h"
#include "foundation/os_name.h"
#include "foundation/running_flag.h"
#include "identity/core/global_key.h"
#include "identity/core/identity_settings.h"
#include "identity/core/testing/stub_command_set.h"
#include "identity/service/identity_client.h"
#include "identity/service/identity_service.h"
#include "platform/machine/file_system.h"
#include "platform/registry/registry_api.h"
#include "platform/testing/faulty_file_system.h"
#include "platform/testing/temp_machine.h"

namespace vexa {
namespace {

using plat::testing::TempMachine;

// With no settings, the first run is expected to create this folder and its subfolders and to
// register it as Install Path.
constexpr char kDefaultInstallPath[] = "C:\\Documents and Settings\\vexa\\QRN\\VEXA";

// A registry value's bytes, or nullopt-like "exists" false.
struct Value {
  // exists is false when the key or the value cannot be opened or read. bytes then stays empty.
  bool exists = false;
  std::string bytes;
};

// root defaults to HKEY_CURRENT_USER. The failure test passes GetDataRootKey(GetOSName()) so it
// reads wherever the machine's settings put the data.
Value ReadProductValue(const char* name, plat::HKEY root = plat::HKEY_CURRENT_USER) {
  Value value;
  plat::HKEY key = nullptr;
  if (plat::RegOpenKeyExA(root, kProductKey, 0, plat::KEY_READ, &key) != plat::ERROR_SUCCESS) {
    return value;
  }
  // The first query passes no buffer and only learns the size.
  plat::DWORD size = 0;
  if (plat::RegQueryValueExA(key, name, nullptr, nullptr, nullptr, &size) ==
      plat::ERROR_SUCCESS) {
    // The bytes are resized to the reported size, so they include the stored terminating NUL;
    // callers compare against text + '\0'.
    value.bytes.resize(size);
    if (plat::RegQueryValueExA(key, name, nullptr, nullptr,
                               reinterpret_cast<plat::BYTE*>(value.bytes.data()),
                               &size) == plat::ERROR_SUCCESS) {
      value.exists = true;
    }
  }
  // Reached on both read paths once the key is open, so the key is closed whether or not the value
  // existed.
  plat::RegCloseKey(key);
  return value;
}

// The bytes are written exactly as given, with no NUL added, so a caller that wants a terminated
// string appends '\0' itself. The key is created when missing.
void WriteProductValue(const char* name, const std::string& bytes) {
  plat::HKEY key = nullptr;
  ASSERT_EQ(plat::RegCreateKeyExA(plat::HKEY_CURRENT_USER, kProductKey, 0, nullptr, 0,
                                  plat::KEY_ALL_ACCESS, nullptr, &key, nullptr),
            plat::ERROR_SUCCESS);
  ASSERT_EQ(plat::RegSetValueExA(key, name, 0, plat::REG_SZ,
                                 reinterpret_cast<const plat::BYTE*>(bytes.data()),
                                 static_cast<plat::DWORD>(bytes.size())),
            plat::ERROR_SUCCESS);
  plat::RegCloseKey(key);
}

// Requires the product key to exist; a missing key or value fails the assertion.
void DeleteProductValue(const char* name) {
  plat::HKEY key = nullptr;
  ASSERT_EQ(plat::RegOpenKeyExA(plat::HKEY_CURRENT_USER, kProductKey, 0, plat::KEY_ALL_ACCESS,
                                &key),
            plat::ERROR_SUCCESS);
  ASSERT_EQ(plat::RegDeleteValueA(key, name), plat::ERROR_SUCCESS);
  plat::RegCloseKey(key);
}

// The output length comes from the digest: 16 bytes for MD5 and 20 for SHA-1.
std::string Hmac(const EVP_MD* md, const std::string& key, const std::string& data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(md, key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(data.data()), data.size(), out, &length);
  return std::string(reinterpret_cast<char*>(out), length);
}

// The store key as OpenSSL computes it from a Global Key and the store constant.
std::string ExpectedStoreKey(const std::string& global_key, const std::string& constant) {
  // The store key is computed independently of the library: HMAC-MD5 then HMAC-SHA1, both keyed by
  // the Global Key over the constant, 16 + 20 = 36 bytes.
  return Hmac(EVP_md5(), global_key, constant) + Hmac(EVP_sha1(), global_key, constant);
}

// True when nobody holds the single-instance flag (it is taken and given back at once).
bool FlagIsFree() {
  // Taking the flag succeeds only when nobody holds it, including this process's own state. It is
  // released at once, so the check leaves nothing held.
  plat::HANDLE mapping = nullptr;
  if (SetRunningFlag("VEXA Is Running", true, &mapping) == plat::kFalse) {
    return false;
  }
  SetRunningFlag("VEXA Is Running", false, &mapping);
  return true;
}

// The process state with stub command sets.
class GlobalStateTest : public ::testing::Test {
 protected:
  // Fresh stub sets before each test mean any registration a previous test made is replaced.
  void SetUp() override { IdentityService().SetCommandSets(testing::StubCommandSets(&m_calls)); }

  // A scratch string stands in when the caller does not want the message.
  int Init(std::string* message = nullptr) {
    std::string ignored;
    return IdentityService().InitializeGlobal(message != nullptr ? message : &ignored);
  }
  int Uninit(std::string* message = nullptr) {
    std::string ignored;
    return IdentityService().UninitializeGlobal(message != nullptr ? message : &ignored);
  }

  std::vector<testing::StubCall> m_calls;
};

TEST_F(GlobalStateTest, FirstRunInstallsAndLaterRunsWriteNothing) {
  TempMachine temp;
  testing::ResetGlobalStateOnExit reset;
  std::string message;
  ASSERT_EQ(Init(&message), kInitOk) << message;
  EXPECT_EQ(message, "初始化成功");

  // "" checks the install folder itself, and the other entries check its subfolders.
  for (const char* folder : {"", "\\SysData", "\\Log", "\\Temp"}) {
    EXPECT_TRUE(PathExists((std::string(kDefaultInstallPath) + folder).c_str(), 'D')) << folder;
  }
  Value install = ReadProductValue("Install Path");
  ASSERT_TRUE(install.exists);
  EXPECT_EQ(install.bytes, std::string(kDefaultInstallPath) + '\0') << "written with its NUL";
  Value key = ReadProductValue("Global Key");
  ASSERT_TRUE(key.exists);
  // 20 digits plus the stored NUL make 21 bytes.
  ASSERT_EQ(key.bytes.size(), kGlobalKeyChars + 1);
  EXPECT_EQ(key.bytes.back(), '\0');
  std::string text = key.bytes.substr(0, kGlobalKeyChars);
  // The digits split as 5 + 4 + 11. The first two numbers must fall in the ranges of
  // kGlobalKeyFirstMin..Max and kGlobalKeySecondMin..Max.
  EXPECT_EQ(text.find_first_not_of("0123456789"), std::string::npos) << text;
  int first = std::stoi(text.substr(0, 5));
  int second = std::stoi(text.substr(5, 4));
  EXPECT_GE(first, 10000);
  EXPECT_LE(first, 32767);
  EXPECT_GE(second, 1000);
  EXPECT_LE(second, 9999);
  // No settings were given, so the last 11 digits are the default suffix.
  EXPECT_EQ(text.substr(9), kDefaultGlobalKeySuffix);

  GlobalVar* global = IdentityService().GetGlobalVar();
  ASSERT_NE(global, nullptr);
  EXPECT_TRUE(global->IsInitialized());
  EXPECT_EQ(global->InstallPath(), kDefaultInstallPath);
  EXPECT_EQ(plat::RevealCopy(global->GlobalKey()), text);
  // Without settings, the store key is derived with the constant "27318826".
  EXPECT_EQ(plat::RevealCopy(global->StoreKey()), ExpectedStoreKey(text, "27318826"));
  EXPECT_TRUE(global->StoreCipher().HasKey());
  EXPECT_FALSE(global->IsLoggedIn());
  // Without settings the server defaults to port "80" and https off.
  EXPECT_EQ(global->Servers().port, "80");
  EXPECT_FALSE(global->Servers().https);
  EXPECT_NE(IdentityService().GetCommandSet(CMD_USER_MANAGE), nullptr);
  EXPECT_NE(IdentityService().GetCommandSet(CMD_LOGIN), nullptr);

  ASSERT_EQ(Uninit(&message), kUninitOk);
  EXPECT_EQ(message, "UN初始化成功");
  EXPECT_EQ(IdentityService().GetGlobalVar(), nullptr);

  // A later run finds the install: it repairs the folders but leaves the registry alone.
  plat::FileSystem& fs = temp.machine().fs();
  // The Log folder is removed to show that a later run repairs the folders.
  ASSERT_TRUE(fs.RemoveFolder(temp.Host(std::string(kDefaultInstallPath) + "\\Log")).ok());
  // The whole HKCU hive file is compared byte for byte, so any registry write by the second run
  // would show up.
  const std::string hive = temp.root() + "/registry/HKCU.hive";
  auto hive_before = plat::ReadWholeFile(fs, hive);
  ASSERT_TRUE(hive_before.ok());
  ASSERT_EQ(Init(&message), kInitOk) << message;
  EXPECT_EQ(message, "初始化成功");
  auto hive_after = plat::ReadWholeFile(fs, hive);
  ASSERT_TRUE(hive_after.ok());
  EXPECT_EQ(*hive_after, *hive_before) << "the registry is written on the first run only";
  EXPECT_TRUE(PathExists((std::string(kDefaultInstallPath) + "\\Log").c_str(), 'D'));
  // The store key is unchanged because the second run reads the stored Global Key back instead of
  // drawing a new one.
  EXPECT_EQ(plat::RevealCopy(IdentityService().GetGlobalVar()->StoreKey()),
            ExpectedStoreKey(text, "27318826"));
}

TEST_F(GlobalStateTest, AnExistingGlobalKeyIsKeptWhenInstallPathIsMissing) {
  TempMachine temp;
  testing::ResetGlobalStateOnExit reset;
  // Stores made under this key stay readable only while it stays.
  const std::string kept = "12345678901234567890";
  WriteProductValue("Global Key", kept + '\0');
  std::string message;
  ASSERT_EQ(Init(&message), kInitOk) << message;
  EXPECT_EQ(ReadProductValue("Global Key").bytes, kept + '\0');
  EXPECT_EQ(ReadProductValue("Install Path").bytes, std::string(kDefaultInstallPath) + '\0');
  EXPECT_EQ(plat::RevealCopy(IdentityService().GetGlobalVar()->StoreKey()),
            ExpectedStoreKey(kept, "27318826"));
}

TEST_F(GlobalStateTest, ConfiguredSuffixAndStoreConstantAreUsed) {
  // The machine.ini text sets an 11-digit suffix and a different store constant.
  TempMachine temp({}, "[vexa]\nglobal_key_suffix=00000000042\nstore_constant=11112222\n");
  testing::ResetGlobalStateOnExit reset;
  ASSERT_EQ(Init(), kInitOk);
  std::string key = ReadProductValue("Global Key").bytes;
  ASSERT_EQ(key.size(), kGlobalKeyChars + 1);
  // Characters 9 to 19 of the key are the suffix.
  EXPECT_EQ(key.substr(9, 11), "00000000042");
  EXPECT_EQ(plat::RevealCopy(IdentityService().GetGlobalVar()->StoreKey()),
            ExpectedStoreKey(key.substr(0, 20), "11112222"));
}

// The registry calls of a first run fail one at a time: whatever fails, Install Path never
// stands without a Global Key, and the next run keeps the key that was written.
TEST_F(GlobalStateTest, RegistryFaultsNeverLeaveAnInstallPathWithoutAKey) {
  // Each run wraps the same host file system, so every iteration starts on a fresh temporary
  // machine.
  auto host = plat::NewHostFileSystem();
  // nth counts the changing operations on the HKCU hive. The loop ends once a run never reaches
  // the nth, which means every fault point has been covered.
  for (std::uint64_t nth = 1;; ++nth) {
    SCOPED_TRACE("fault at call " + std::to_string(nth));
    plat::testing::FaultyFileSystem faulty(*host);
    plat::MachineServices services;
    services.fs = &faulty;
    TempMachine temp(services);
    testing::ResetGlobalStateOnExit reset;
    plat::testing::FaultPlan plan;
    // From the nth matching operation on, every changing operation on a path containing "HKCU"
    // fails, as a persistent failure would.
    plan.ops = plat::testing::FileOpSet::Changing();
    plan.path_contains = "HKCU";
    plan.nth = nth;
    plan.repeat = plat::testing::FaultRepeat::FromThenOn;
    faulty.Arm(plan);
    std::string message;
    int code = Init(&message);
    // Disarmed before the checks, so the reads and the second initialisation below run normally.
    faulty.Disarm();
    const bool reached = faulty.fault_reached();
    // An initialisation that survived the fault is reset so the second Init starts without the
    // flag or the state. A failed one must already have left nothing behind.
    if (code == kInitOk) {
      IdentityService().ResetForTesting();
    } else {
      EXPECT_EQ(code, kInitFailed);
      EXPECT_EQ(IdentityService().GetGlobalVar(), nullptr);
      EXPECT_TRUE(FlagIsFree());
    }
    Value install = ReadProductValue("Install Path");
    Value key = ReadProductValue("Global Key");
    // The invariant checked at every fault point: Install Path is written only when a Global Key
    // is already there.
    EXPECT_TRUE(!install.exists || key.exists) << "Install Path without Global Key";

    // An unfaulted second run must always succeed, whatever the first run left behind.
    ASSERT_EQ(Init(&message), kInitOk) << message;
    Value key_after = ReadProductValue("Global Key");
    if (key.exists) {
      EXPECT_EQ(key_after.bytes, key.bytes) << "a written key is never replaced";
    }
    EXPECT_TRUE(ReadProductValue("Install Path").exists);
    IdentityService().ResetForTesting();
    // A fault that was never reached means the whole first run ran unfaulted, so the loop stops.
    // nth > 1 proves that at least one fault was injected before that.
    if (!reached) {
      EXPECT_GT(nth, 1u);
      break;
    }
  }
}

// A Random that gives nothing.
class FailingRandom : public plat::Random {
 public:
  // Every Fill fails, so MakeGlobalKey cannot draw either number.
  plat::Status Fill(void*, std::size_t) override {
    return plat::Status::Error(plat::kErrorGenFailure, "no entropy");
  }
};

struct FailureCase {
  const char* what;
  // An empty string keeps TempMachine's defaults.
  const char* settings;           // machine.ini text ("" for defaults)
  std::function<void()> prepare;  // runs on the machine before the initialisation
  bool failing_random;
  // When false, empty CommandSets are registered, so InitializeGlobal fails before building
  // GlobalVar.
  bool register_sets;
  int code;
  const char* message;
};

TEST_F(GlobalStateTest, FailedInitialisationKeepsNothingAndReleasesTheFlag) {
  // 3 + 240 = 243 characters, registered as Install Path before the run.
  const std::string long_path = "C:\\" + std::string(240, 'p');
  const FailureCase cases[] = {
      {"a machine whose version call fails has no install path", "[windows]\navailable=no\n",
       nullptr, false, true, kInitFailed, "创建或修复目录出错,初始化g_GlobalVar不成功"},
      {"a registered path too long for the stores", "",
       [&] { WriteProductValue("Install Path", long_path + '\0'); }, false, true, kInitFailed,
       "创建或修复目录出错,初始化g_GlobalVar不成功"},
      {"a Global Key deleted after the install", "",
       [] {
         // A full first run writes both values, so deleting the key afterwards leaves an Install
         // Path without a Global Key.
         std::string ignored;
         ASSERT_EQ(IdentityService().InitializeGlobal(&ignored), kInitOk);
         ASSERT_EQ(IdentityService().UninitializeGlobal(&ignored), kUninitOk);
         DeleteProductValue("Global Key");
       },
       false, true, kInitFailed, "对象赋值出错,初始化g_GlobalVar不成功"},
      {"a Global Key longer than its 128-byte buffer", "",
       [] {
         std::string ignored;
         ASSERT_EQ(IdentityService().InitializeGlobal(&ignored), kInitOk);
         ASSERT_EQ(IdentityService().UninitializeGlobal(&ignored), kUninitOk);
         // 129 bytes with no NUL, one more than the 128-byte buffer the case names.
         WriteProductValue("Global Key", std::string(129, '7'));
       },
       false, true, kInitFailed, "对象赋值出错,初始化g_GlobalVar不成功"},
      {"a machine-wide root the user may not write",
       "[windows]\nplatform=NT\nmajor=4\nminor=0\n[user]\nadmin=no\n", nullptr, false, true,
       kInitFailed, "信息写入注册表出错,初始化g_GlobalVar不成功"},
      {"no random numbers for the Global Key", "", nullptr, true, true, kInitFailed,
       "信息写入注册表出错,初始化g_GlobalVar不成功"},
      {"no command objects", "", nullptr, false, false, kInitCreateFailed,
       "初始化g_GlobalVar不成功"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The failing source lives for the whole iteration, but it is only plugged in when the case
    // asks for it.
    FailingRandom failing;
    plat::MachineServices services;
    if (c.failing_random) {
      services.random = &failing;
    }
    TempMachine temp(services, c.settings);
    testing::ResetGlobalStateOnExit reset;
    IdentityService().SetCommandSets(c.register_sets ? testing::StubCommandSets(&m_calls)
                                                    : CommandSets());
    if (c.prepare) {
      c.prepare();
    }
    // The value is read under the data root for the OS name, since the settings of some cases
    // decide which root the run would write.
    Value install_before = ReadProductValue("Install Path", GetDataRootKey(GetOSName()));
    std::string message;
    // Every failure must leave no GlobalVar, no command objects and a zero counter, and it must
    // release the flag.
    EXPECT_EQ(Init(&message), c.code);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(IdentityService().GetGlobalVar(), nullptr);
    EXPECT_EQ(IdentityService().GetCommandSet(CMD_LOGIN), nullptr);
    EXPECT_EQ(IdentityService().InitCount(), 0);
    EXPECT_TRUE(FlagIsFree());
    Value install_after = ReadProductValue("Install Path", GetDataRootKey(GetOSName()));
    EXPECT_EQ(install_after.exists, install_before.exists) << "Install Path written by a failure";
    EXPECT_EQ(install_after.bytes, install_before.bytes);
    // The counter stayed at 0, so uninitialising answers 1.
    EXPECT_EQ(Uninit(&message), kUninitNotInitialized);
    // The reset runs even after a passing case, so the next case starts with the flag released and
    // the counter at zero.
    IdentityService().ResetForTesting();
  }
}

TEST_F(GlobalStateTest, SecondInitialisationAndUninitialisationAnswerOne) {
  TempMachine temp;
  testing::ResetGlobalStateOnExit reset;
  std::string message;
  // An uninitialise before any initialise answers 1 and changes nothing.
  EXPECT_EQ(Uninit(&message), kUninitNotInitialized);
  EXPECT_EQ(message, "尚未初始化或已经UN初始化");

  ASSERT_EQ(Init(), kInitOk);
  GlobalVar* first = IdentityService().GetGlobalVar();
  // The flag is taken before the counter is checked. A second initialise in the same process
  // therefore answers 1, not 11, and leaves the running state alone.
  EXPECT_EQ(Init(&message), kInitFlagHeld);
  EXPECT_EQ(message, "已经初始化，不能再次初始化");
  EXPECT_EQ(IdentityService().GetGlobalVar(), first) << "the running state is untouched";
  EXPECT_EQ(IdentityService().InitCount(), 1);

  EXPECT_EQ(Uninit(), kUninitOk);
  // A successful uninitialise releases the flag.
  EXPECT_TRUE(FlagIsFree());
  EXPECT_EQ(Uninit(&message), kUninitNotInitialized);
  ASSERT_EQ(Init(), kInitOk);
}

TEST_F(GlobalStateTest, UninitialisingWithoutStateLeavesAnotherHoldersFlag) {
  TempMachine temp;
  testing::ResetGlobalStateOnExit reset;
  plat::HANDLE other = nullptr;
  // The test itself holds the flag, playing another holder.
  ASSERT_EQ(SetRunningFlag("VEXA Is Running", true, &other), plat::kTrue);
  // With the counter at 0, UninitializeGlobal returns before releasing anything, so the other
  // holder's flag stays taken.
  EXPECT_EQ(Uninit(), kUninitNotInitialized);
  EXPECT_FALSE(FlagIsFree());
  std::string message;
  EXPECT_EQ(Init(&message), kInitFlagHeld);
  EXPECT_EQ(IdentityService().GetGlobalVar(), nullptr);
  // Releasing the flag here leaves the machine as the test found it.
  SetRunningFlag("VEXA Is Running", false, &other);
}

TEST_F(GlobalStateTest, TheClientCutsTheCoresMessageToTheControlsBuffer) {
  // These settings make the machine's version call fail, so the core fails with code 3.
  TempMachine temp({}, "[windows]\navailable=no\n");
  testing::ResetGlobalStateOnExit reset;
  IdentityClient client;
  IdentityResult result = client.Initialize();
  EXPECT_EQ(result.code, kInitFailed);
  EXPECT_EQ(result.message, "创建或修复目录出错,初始化g_GlobalVar不成功");
  // The cut text must fit the control's 128-byte buffer.
  EXPECT_LT(result.message.size(), kInitMessageBytes) << "nothing past 128 bytes";
  // The failure released the flag and counted nothing, so a retry takes the same path and fails
  // the same way.
  EXPECT_EQ(client.Initialize().code, kInitFailed);
  result = client.Uninitialize();
  EXPECT_EQ(result.code, kUninitNotInitialized);
  EXPECT_EQ(result.message, "尚未初始化或已经UN初始化");
}

// A child process that runs the initialise and uninitialise cores on command over pipes, on the
// machine the parent made current before the fork.
class ServiceChild {
 public:
  // The child reads one-byte commands ('i', 'u' or 'q') and answers each with one byte.
  ServiceChild() {
    int to_parent[2];
    int to_child[2];
    if (::pipe(to_parent) != 0 || ::pipe(to_child) != 0) {
      ADD_FAILURE() << "pipe";
      return;
    }
    m_pid = ::fork();
    if (m_pid == 0) {
      ::close(to_parent[0]);
      ::close(to_child[1]);
      for (;;) {
        char command = 0;
        // End of input or 'q' ends the child. _exit skips destructors so the parent's machine is
        // not torn down.
        if (::read(to_child[0], &command, 1) != 1 || command == 'q') {
          ::_exit(0);  // no destructors: the machine belongs to the parent
        }
        std::string ignored;
        // Any command other than 'i' uninitialises.
        int code = command == 'i' ? IdentityService().InitializeGlobal(&ignored)
                                  : IdentityService().UninitializeGlobal(&ignored);
        // The reply is '0' + code, so code 11 travels as ';' (48 + 11 = 59) and Ask turns it back
        // into 11.
        char reply = static_cast<char>('0' + code);
        (void)!::write(to_parent[1], &reply, 1);
      }
    }
    ::close(to_parent[1]);
    ::close(to_child[0]);
    // The parent keeps only the read end from the child and the write end to it.
    m_from_child = to_parent[0];
    m_to_child = to_child[1];
  }
  // Closing the pipes gives the child end of input. A child that was never reaped is killed and
  // waited for, so no process outlives the test.
  ~ServiceChild() {
    ::close(m_from_child);
    ::close(m_to_child);
    if (m_pid > 0 && !m_reaped) {
      ::kill(m_pid, SIGKILL);
      Reap();
    }
  }

  int Initialize() { return Ask('i'); }
  int Uninitialize() { return Ask('u'); }
  void Kill() {
    ::kill(m_pid, SIGKILL);
    Reap();
  }

 private:
  // Blocks until the single reply byte arrives; a failed read, such as from a dead child, gives
  // -1.
  int Ask(char command) {
    (void)!::write(m_to_child, &command, 1);
    char reply = '?';
    return ::read(m_from_child, &reply, 1) == 1 ? reply - '0' : -1;
  }
  // waitpid collects the child's exit, and m_reaped stops the destructor from waiting a second
  // time.
  void Reap() {
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_reaped = true;
  }

  pid_t m_pid = -1;
  int m_from_child = -1;
  int m_to_child = -1;
  bool m_reaped = false;
};

TEST_F(GlobalStateTest, OnlyOneProcessAtATimeHoldsTheService) {
  TempMachine temp;
  testing::ResetGlobalStateOnExit reset;
  // Children are forked while this process holds nothing: a child forked later would share the
  // parent's open lock file and hold the flag with it.
  {
    ServiceChild child;
    ASSERT_EQ(child.Initialize(), kInitOk);
    // While the child holds the flag, the parent gets 1 and builds nothing.
    EXPECT_EQ(Init(), kInitFlagHeld);
    EXPECT_EQ(IdentityService().GetGlobalVar(), nullptr);
    EXPECT_EQ(child.Uninitialize(), kUninitOk);
    ASSERT_EQ(Init(), kInitOk) << "free once the other process let go";
    // The roles are now swapped: the child is refused while the parent holds the flag.
    EXPECT_EQ(child.Initialize(), kInitFlagHeld) << "the parent holds it now";
    EXPECT_EQ(Uninit(), kUninitOk);
  }
  {
    ServiceChild child;
    ASSERT_EQ(child.Initialize(), kInitOk);
    EXPECT_EQ(Init(), kInitFlagHeld);
    // SIGKILL means the child never runs its uninitialise.
    child.Kill();
  }
  // The flag is freed by the holder's death alone; ResetGlobalStateOnExit then cleans up this last
  // initialisation.
  EXPECT_EQ(Init(), kInitOk) << "a holder that dies frees the flag";
}

// Numbers from a script, four bytes at a time; empty: failure.
class ScriptedRandom : public plat::Random {
 public:
  explicit ScriptedRandom(std::deque<std::uint32_t> values) : m_values(std::move(values)) {}
  plat::Status Fill(void* buffer, std::size_t n) override {
    // Only 4-byte fills are served, matching DrawUniform's uint32 draws. Any other size, or an
    // empty script, fails.
    if (n != sizeof(std::uint32_t) || m_values.empty()) {
      return plat::Status::Error(plat::kErrorGenFailure, "script ended");
    }
    // memcpy copies the scripted value's bytes exactly as stored in memory, so Fill puts the
    // scripted number into DrawUniform's uint32 unchanged.
    std::memcpy(buffer, &m_values.front(), n);
    m_values.pop_front();
    return plat::Status::Ok();
  }

 private:
  std::deque<std::uint32_t> m_values;
};

TEST(GlobalKeyTest, NumbersAreDrawnUniformlyFromTheRandomSource) {
  // Worked draws: the first span is 32767 - 10000 + 1 = 22768, so 0 gives 10000, 22767 gives 32767
  // and 22768 wraps to 10000. The second span is 9000, so 8999 gives 9999 and 9000 wraps to 1000.
  // 0xFFFFFFFF is at or above the limit of each span (4294955520 and 4294962000), so it is
  // redrawn: 5 gives 10005 and 7 gives 1007. The script {1} fails on the second draw.
  struct Case {
    std::deque<std::uint32_t> values;
    const char* key;  // "" when the source runs out
  } cases[] = {
      {{0, 0}, "10000100048207519364"},
      {{22767, 8999}, "32767999948207519364"},
      {{22768, 9000}, "10000100048207519364"},
      // The top of the 32-bit range is an incomplete multiple of the span and is drawn again.
      {{0xFFFFFFFFu, 5, 0xFFFFFFFFu, 7}, "10005100748207519364"},
      {{1}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    ScriptedRandom random(c.values);
    plat::Result<plat::SecretBytes> key = MakeGlobalKey(random, kDefaultGlobalKeySuffix);
    // An empty expected key marks a case where the script runs out.
    if (*c.key == '\0') {
      EXPECT_FALSE(key.ok());
    } else {
      ASSERT_TRUE(key.ok()) << key.status().ToString();
      EXPECT_EQ(plat::RevealCopy(*key), c.key);
    }
  }
}

}  // namespace
}  // namespace vexa
