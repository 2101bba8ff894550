// Tests of the configuration store over stores written through the record file, damaged by hand,
// and through the user store that points it at the current user.
#include "identity/store/config_local.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/install_path.h"
#include "identity/core/global_state.h"
#include "identity/core/testing/stub_command_set.h"
#include "identity/service/identity_service.h"
#include "identity/store/user_store.h"
#include "platform/machine/file_system.h"
#include "platform/testing/temp_machine.h"

namespace vexa {
namespace {

using plat::testing::TempMachine;

// The store sits in user 000001's folder under SysData, and kStorePath is the path each test
// opens.
constexpr char kInstall[] = "C:\\Documents and Settings\\vexa\\QRN\\VEXA";
const std::string kUserFolder = std::string(kInstall) + "\\SysData\\000001";
const std::string kStorePath = kUserFolder + "\\ConfigLocal.db";

class ConfigLocalTest : public ::testing::Test {
 public:
  void SetUp() override {
    // SetUp creates the install tree and the user's folder, so that only the store file itself can
    // be missing.
    ASSERT_EQ(MakeDirTree(kInstall), 1);
    ASSERT_EQ(MakeUserDataDir("000001", kInstall), plat::kTrue);
  }

  // Writes a store of count records of record_bytes each through the record file.
  void WriteStore(int count, std::uint32_t record_bytes = kConfigLocalRecordBytes) {
    // Writing through RecordFile produces the main file and its "~" mirror in the format ReadFile
    // reads. A record_bytes of 44 produces the other-size case.
    RecordFile file(kStorePath, record_bytes);
    std::vector<unsigned char> record(record_bytes, 0x41);
    for (int i = 0; i < count; ++i) {
      ASSERT_EQ(file.Add(record.data()), 0);
    }
    ASSERT_EQ(file.WriteFile(), RecordFile::kOk);
  }

  bool Exists(const std::string& path) {
    return m_temp.machine().fs().Stat(m_temp.Host(path)).ok();
  }
  // A missing file reads as "<unreadable>", so comparing before and after also proves that no file
  // appeared.
  std::string Bytes(const std::string& path) {
    auto bytes = plat::ReadWholeFile(m_temp.machine().fs(), m_temp.Host(path));
    return bytes.ok() ? *bytes : std::string("<unreadable>");
  }
  void Overwrite(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(plat::WriteFileAtomically(m_temp.machine().fs(), m_temp.Host(path), bytes.data(),
                                          bytes.size())
                    .ok());
  }

  TempMachine m_temp;
  // The DES cipher with an 8-byte key is borrowed by every ConfigLocal in these tests.
  CipherObject m_cipher{CIPHER_DES, std::string("8 bytes!")};
};

TEST_F(ConfigLocalTest, AMissingStoreIsNotCreated) {
  // The constructor's Open fails on the missing file, yet a file object with zero records is kept,
  // and neither the store nor its mirror is created.
  ConfigLocal config(&m_cipher, kStorePath);
  EXPECT_EQ(config.Path(), kStorePath);
  ASSERT_NE(config.File(), nullptr);
  EXPECT_EQ(config.File()->GetCount(), 0);
  EXPECT_NE(config.LastReadResult(), RecordFile::kOk);
  EXPECT_FALSE(config.Open(kStorePath));
  EXPECT_FALSE(Exists(kStorePath));
  EXPECT_FALSE(Exists(kStorePath + "~"));
}

TEST_F(ConfigLocalTest, TheEmptyPathClosesAndAReopenReadsAgain) {
  WriteStore(3);
  ConfigLocal config(&m_cipher, std::string());
  EXPECT_EQ(config.File(), nullptr);
  ASSERT_TRUE(config.Open(kStorePath));
  EXPECT_EQ(config.File()->GetCount(), 3);

  // The empty path succeeds and drops the file object and the path.
  EXPECT_TRUE(config.Open(std::string()));
  EXPECT_EQ(config.File(), nullptr);
  EXPECT_EQ(config.Path(), "");

  WriteStore(5);
  ASSERT_TRUE(config.Open(kStorePath));
  // Opening again after a rewrite must show the new count of 5.
  EXPECT_EQ(config.File()->GetCount(), 5) << "the file is read again, not remembered";
}

// A store that cannot be read is left exactly as it was: nothing here ever writes it, so a
// later repair tool still finds every byte.
TEST_F(ConfigLocalTest, AnUnreadableStoreGivesFalseAndStaysOnDisk) {
  struct Case {
    const char* what;
    std::function<void(ConfigLocalTest&)> damage;
    int read_result;
  } cases[] = {
      {"both copies garbage",
       [](ConfigLocalTest& t) {
         t.Overwrite(kStorePath, std::string(400, '\x13'));
         t.Overwrite(kStorePath + "~", std::string(123, '\x7f'));
       },
       RecordFile::kCannotRead},
      {"records of another size", [](ConfigLocalTest& t) { t.WriteStore(2, 44); },
       RecordFile::kOtherRecordSize},
      {"cut short without a mirror",
       [](ConfigLocalTest& t) {
         t.WriteStore(2);
         std::string bytes = t.Bytes(kStorePath);
         // Removing 10 bytes and deleting the "~" mirror leaves only a shortened main file.
         t.Overwrite(kStorePath, bytes.substr(0, bytes.size() - 10));
         ASSERT_TRUE(t.m_temp.machine().fs().Remove(t.m_temp.Host(kStorePath + "~")).ok());
       },
       RecordFile::kCannotRead},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.damage(*this);
    const std::string main_before = Bytes(kStorePath);
    const std::string mirror_before = Bytes(kStorePath + "~");
    {
      ConfigLocal config(&m_cipher, std::string());
      EXPECT_FALSE(config.Open(kStorePath));
      EXPECT_EQ(config.LastReadResult(), c.read_result);
      EXPECT_NE(config.File(), nullptr) << "the file object stays";
    }
    EXPECT_EQ(Bytes(kStorePath), main_before);
    EXPECT_EQ(Bytes(kStorePath + "~"), mirror_before);
  }
}

// The user store points its configuration store at whichever user is current.
TEST(ConfigLocalUserTest, FollowsTheCurrentUserWithoutCreatingFiles) {
  TempMachine temp;
  // The global state is reset when the test ends, and stub command sets record the calls instead
  // of running them.
  testing::ResetGlobalStateOnExit reset;
  std::vector<testing::StubCall> calls;
  IdentityService().SetCommandSets(testing::StubCommandSets(&calls));
  std::string message;
  ASSERT_EQ(IdentityService().InitializeGlobal(&message), kInitOk) << message;
  User& users = IdentityService().GetGlobalVar()->Users();
  ScopedUserRecord record;
  SetUserName(record.get(), "user");
  ASSERT_TRUE(users.Add(record.get()));
  const std::string user_no = UserNoText(*record);

  // SetUser points the configuration store at the new user's folder but creates no file there.
  ASSERT_TRUE(users.SetUser(user_no));
  ConfigLocal* config = users.GetConfigLocal();
  ASSERT_NE(config, nullptr);
  const std::string path = std::string(kInstall) + "\\SysData\\" + user_no + "\\ConfigLocal.db";
  EXPECT_EQ(config->Path(), path);
  EXPECT_FALSE(temp.machine().fs().Stat(temp.Host(path)).ok()) << "no file is made";

  // Clearing the current user gives the store an empty path, so it holds no file.
  ASSERT_TRUE(users.SetUser(""));
  EXPECT_EQ(users.GetConfigLocal()->File(), nullptr);
  EXPECT_EQ(users.GetConfigLocal()->Path(), "");
}

}  // namespace
}  // namespace vexa
