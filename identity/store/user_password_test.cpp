// Password changes and certificate backups of the user store: what is written, what a wrong
// password or a failing disk leaves behind, and which key the logged-in session keeps.
#include <gtest/gtest.h>

#include <string>

#include "foundation/base64.h"
#include "foundation/quelvix/digest.h"
#include "foundation/quelvix/key_object.h"
#include "foundation/quelvix/pkcs12_object.h"
#include "foundation/quelvix/testing/cert_files_fixture.h"
#include "identity/store/testing/user_store_fixture.h"
#include "identity/store/user_store.h"

namespace vexa {
namespace testing {
namespace {

// Each test gets the fixture's store and PSE plus an empty backup folder. m_faulty injects file
// errors and m_log collects the store's log lines.
class UserPasswordTest : public UserStoreFixture {
 protected:
  UserPasswordTest() {
    EXPECT_TRUE(m_host->CreateFolder(Host(kBackupFolder)).ok());
  }

  // The backup password of a login password, made here from MD5 and Base64 directly.
  static plat::SecretBytes BackupPassword(const std::string& password) {
    // This is built from MD5 and Base64 independently of the store's BackupFilePassword, so a
    // change there breaks the export tests. The 16 digest bytes encode to 24 characters, within
    // the 32-byte buffer.
    unsigned char digest[16];
    Md5Digest(reinterpret_cast<const unsigned char*>(password.data()),
              static_cast<int>(password.size()), digest);
    char text[32];
    const int length = Base64Encode(reinterpret_cast<const char*>(digest), 16, text, 32);
    return plat::SecretFrom(text, static_cast<std::size_t>(length));
  }

  // The record's stored key, unwrapped under the key of password.
  std::string StoredKeyUnder(const std::string& user_no, const std::string& password) {
    // Reads the store file as raw records and takes the first whose first seven bytes are the
    // six-digit number followed by NUL.
    const std::vector<std::string> records = ReadImage(HostFile(StorePath()));
    for (const std::string& record : records) {
      if (record.compare(0, 7, user_no + std::string(1, '\0')) == 0) {
        // The length is read little-endian from the two bytes at 2392, and the wrapped key bytes
        // start at 2396.
        const std::uint32_t length = static_cast<std::uint8_t>(record[2392]) |
                                     static_cast<std::uint8_t>(record[2393]) << 8;
        // DES-OFB is its own inverse: "wrapping" the stored bytes unwraps them.
        return StoredKey(user_no, password, record.substr(2396, length));
      }
    }
    // This sentinel can never equal a key DER, so a missing record fails the comparison instead of
    // passing it.
    return "<no record>";
  }

  static constexpr char kBackupFolder[] = "C:\\backup";
};

// Before C++17 this out-of-class definition is needed because the member is odr-used, for example
// when it is bound to a std::string parameter.
constexpr char UserPasswordTest::kBackupFolder[];

// A wrong old password must give false and the exact message, and must leave the store file byte
// for byte unchanged. Then the right one must move both the check value and the stored key to the
// new password.
TEST_F(UserPasswordTest, ChangesCheckValueAndKeyTogether) {
  AddUser("张三", "123456", "old");
  ASSERT_TRUE(store().SetUser("000001"));
  const std::string before = HostFile(StorePath());
  std::string message;
  EXPECT_FALSE(
      store().Passwords().ModifyUserPwd("000001", Secret("wrong"), Secret("new"), &message));
  EXPECT_EQ(message, "用户名或密码错。");
  EXPECT_EQ(HostFile(StorePath()), before);

  message.clear();
  ASSERT_TRUE(store().Passwords().ModifyUserPwd("000001", Secret("old"), Secret("new"), &message));
  EXPECT_EQ(message, "");
  ScopedUserRecord record;
  ASSERT_TRUE(store().GetCurrentUser(record.get()));
  EXPECT_TRUE(store().Passwords().ProvePassword(*record, Secret("new"), nullptr));
  EXPECT_FALSE(store().Passwords().ProvePassword(*record, Secret("old"), nullptr));
  EXPECT_EQ(StoredKeyUnder("000001", "new"), plat::RevealCopy(UserKey()));
  // What is in memory is what is on disk.
  Reopen();
  // After Reopen the record comes from the file, so this shows that the rewrite reached the disk.
  ASSERT_TRUE(store().SetUser("000001"));
  EXPECT_TRUE(store().Passwords().ProvePassword(store().CurrentRecord(), Secret("new"), nullptr));
}

// A disk-full error on rename makes the record rewrite fail after both fields were already set in
// memory.
TEST_F(UserPasswordTest, AFailedWriteKeepsTheOldPasswordWhole) {
  AddUser("张三", "123456", "old");
  ASSERT_TRUE(store().SetUser("000001"));
  const std::string before = HostFile(StorePath());
  plat::testing::FaultPlan plan;
  plan.ops = {plat::testing::FileOp::Rename};
  plan.error = plat::kErrorDiskFull;
  m_faulty.Arm(plan);
  std::string message;
  EXPECT_FALSE(store().Passwords().ModifyUserPwd("000001", Secret("old"), Secret("new"), &message));
  m_faulty.Disarm();
  // The file is unchanged, and both the check value and the key still answer to the old password,
  // so no half-changed record exists.
  EXPECT_EQ(HostFile(StorePath()), before);
  EXPECT_EQ(StoredKeyUnder("000001", "old"), plat::RevealCopy(UserKey()));
  EXPECT_TRUE(store().Passwords().ProvePassword(store().CurrentRecord(), Secret("old"), nullptr));
}

TEST_F(UserPasswordTest, TheLoggedInSessionFollowsOnlyItsOwnUsersChange) {
  AddUser("张三", "111111", "pw1");
  AddUser("李四", "222222", "pw2");
  // 张三 is logged in: the PSE holds his key under his password key.
  m_pse->m_strUserKey = Secret(PasswordKey("000001", "pw1"));
  m_pse->SetUserCertAndKey(UserCert(), StoredKey("000001", "pw1", plat::RevealCopy(UserKey())));
  store().SetLoggedInUser("000001");
  // Signing works before either change, so any later failure comes from the change.
  ASSERT_FALSE(m_pse->Sign("data").empty());

  std::string message;
  ASSERT_TRUE(store().Passwords().ModifyUserPwd("000002", Secret("pw2"), Secret("pw2b"), &message));
  // Changing 李四's password must leave the session on 张三's pw1 key, and signing must still work.
  EXPECT_EQ(plat::RevealCopy(m_pse->m_strUserKey), PasswordKey("000001", "pw1"));
  EXPECT_FALSE(m_pse->Sign("data").empty());

  ASSERT_TRUE(store().Passwords().ModifyUserPwd("000001", Secret("pw1"), Secret("pw1b"), &message));
  // Changing the logged-in user's password moves the session's user key to pw1b and reinstalls the
  // rewrapped key, so signing continues. The current user ends as 000001, the user just changed.
  EXPECT_EQ(plat::RevealCopy(m_pse->m_strUserKey), PasswordKey("000001", "pw1b"));
  EXPECT_FALSE(m_pse->Sign("data").empty());
  EXPECT_EQ(store().GetCurrentUserNo(), "000001");
}

TEST_F(UserPasswordTest, AnUnknownUserChangesNothing) {
  AddUser("张三", "111111", "pw1");
  const std::string before = HostFile(StorePath());
  std::string message;
  // Neither an unknown six-digit number nor a text that is not a number can be selected. Both fail
  // at the first SetUser, which is the last log line, with the file untouched.
  EXPECT_FALSE(store().Passwords().ModifyUserPwd("000005", Secret("pw1"), Secret("x"), &message));
  EXPECT_FALSE(store().Passwords().ModifyUserPwd("..", Secret("pw1"), Secret("x"), &message));
  EXPECT_EQ(HostFile(StorePath()), before);
  EXPECT_EQ(m_log.back(), "[User ModifyUserPwd] SetUser error1");
}

TEST_F(UserPasswordTest, ExportWritesABackupThatOpensWithTheLoginPassword) {
  AddUser("张三", "123456", "pw1");
  AddUser("李四", "222222", "pw2");
  ASSERT_TRUE(store().SetUser("000001"));
  // Another user's password was proved last: the export uses the key it proves itself.
  m_pse->m_strUserKey = Secret(PasswordKey("000002", "pw2"));
  // Backup paths are taken whole, however long.
  const std::string folder = std::string(kBackupFolder) + "\\" + std::string(150, 'f');
  ASSERT_TRUE(m_host->CreateFolder(Host(folder)).ok());
  const std::string path = folder + "\\张三的证书.p12";
  // The 150-character folder name pushes the path beyond 128 bytes, and the export must still
  // succeed.
  ASSERT_GT(path.size(), 128u);
  std::string message;
  ASSERT_EQ(store().Passwords().ExportPkcs12(path, Secret("pw1"), &message), 0) << message;

  Pkcs12Object backup(HostFile(path));
  CertObject cert;
  // The backup is read back under friendly name "default" with the independently computed backup
  // password.
  ASSERT_EQ(backup.GetCert(&cert, "default", BackupPassword("pw1"), 0), 0);
  EXPECT_EQ(cert.GetDer(), UserCert());
  KeyObject key(KEY_ALG_RSA, KEY_PRIVATE, std::string());
  ASSERT_EQ(backup.GetKey(&key, "default", BackupPassword("pw1"), 0), 0);
  plat::SecretBytes der;
  ASSERT_TRUE(key.DumpDer(&der));
  EXPECT_EQ(der, UserKey());
  // Only the backup is left in its folder: the temporary file was renamed over the path, not left
  // beside it.
  EXPECT_EQ(FolderNames(folder).size(), 1u);

  // The command line reads it too, under the same password.
  PutHostFile("C:\\backup\\copy.p12", HostFile(path));
  std::string output;
  const std::string password = plat::RevealCopy(BackupPassword("pw1"));
  // With -nodes openssl prints the key unencrypted, so finding the friendly name and a PEM private
  // key shows that the password and the structure are readable by another tool.
  EXPECT_EQ(RunInFolder(Host(kBackupFolder),
                        "openssl pkcs12 -in copy.p12 -nodes -passin pass:" + password, &output),
            0)
      << output;
  EXPECT_NE(output.find("friendlyName: default"), std::string::npos) << output;
  EXPECT_NE(output.find("BEGIN PRIVATE KEY"), std::string::npos);
}

TEST_F(UserPasswordTest, ExportAnswersEachFailureWithItsCodeAndWritesNothing) {
  // 李四's record holds the user certificate but the private key of a different certificate. So pw2
  // proves, and only the key check can fail, giving code 3.
  HandRecord mismatched;
  mismatched.user_no = "000002";
  mismatched.user_id = "222222";
  mismatched.user_name = "李四";
  mismatched.user_no_hash = StoredHash("000002", "pw2");
  mismatched.cert = UserCert();
  mismatched.private_key = StoredKey("000002", "pw2", CertFile("chain/leaf_rsa_private.der"));
  mismatched.soft_cert_flag = '1';
  HandRecord good = mismatched;
  good.user_no = "000001";
  good.user_id = "111111";
  good.user_name = "张三";
  good.user_no_hash = StoredHash("000001", "pw1");
  good.private_key = StoredKey("000001", "pw1", plat::RevealCopy(UserKey()));
  const std::string image = StoreImage({good, mismatched});
  PutHostFile(StorePath(), image);
  PutHostFile(StorePath() + "~", image);
  Reopen();

  struct Case {
    const char* name;
    std::string current;
    std::string password;
    std::string path;
    int code;
    std::string message;
  };
  const std::string backup = std::string(kBackupFolder) + "\\user.p12";
  // The cases follow the order of ExportPkcs12's checks: no user, then the password, then the key
  // match, then the file. A path that names the folder itself, a missing folder and an over-long
  // path all give -1.
  const Case cases[] = {
      {"no current user", "", "pw1", backup, 1, ""},
      {"wrong password", "000001", "pw2", backup, 2, "用户密码错"},
      {"empty password", "000001", "", backup, 2, "用户密码错"},
      {"key of another certificate", "000002", "pw2", backup, 3, "证书的公私钥不匹配"},
      {"missing folder", "000001", "pw1", "C:\\nowhere\\user.p12", -1,
       "创建文件出错,请检查文件路径"},
      {"a folder", "000001", "pw1", kBackupFolder, -1, "创建文件出错,请检查文件路径"},
      {"path too long for the machine", "000001", "pw1",
       std::string(kBackupFolder) + "\\" + std::string(300, 'p'), -1,
       "创建文件出错,请检查文件路径"},
  };
  for (const Case& c : cases) {
    // Selecting the empty number must succeed, leaving no current user for the first case.
    ASSERT_TRUE(store().SetUser(c.current));
    std::string message;
    EXPECT_EQ(store().Passwords().ExportPkcs12(c.path, Secret(c.password), &message), c.code)
        << c.name;
    EXPECT_EQ(message, c.message) << c.name;
    // Every failure leaves the backup folder empty, with no stray temporary file.
    EXPECT_TRUE(FolderNames(kBackupFolder).empty()) << c.name;
  }
}

TEST_F(UserPasswordTest, AFailedExportKeepsTheBackupAlreadyThere) {
  AddUser("张三", "123456", "pw1");
  ASSERT_TRUE(store().SetUser("000001"));
  const std::string path = std::string(kBackupFolder) + "\\user.p12";
  PutHostFile(path, "the previous backup");
  for (plat::testing::FileOp op : {plat::testing::FileOp::Write, plat::testing::FileOp::Flush,
                                   plat::testing::FileOp::Rename}) {
    plat::testing::FaultPlan plan;
    plan.ops = {op};
    // The temporary file's name is the path plus ".tmp" and a counter, so it contains "user.p12"
    // and the write, flush and rename faults all hit it.
    plan.path_contains = "user.p12";
    plan.error = plat::kErrorDiskFull;
    m_faulty.Arm(plan);
    std::string message;
    EXPECT_EQ(store().Passwords().ExportPkcs12(path, Secret("pw1"), &message), -2)
        << plat::testing::FileOpName(op);
    EXPECT_EQ(message, "写文件出错");
    m_faulty.Disarm();
    // After each -2 the old backup is intact and is the only name in the folder, so the temporary
    // file was removed.
    EXPECT_EQ(HostFile(path), "the previous backup");
    EXPECT_EQ(FolderNames(kBackupFolder), (std::vector<std::string>{"user.p12"}));
  }
  std::string message;
  // Once the faults are disarmed, the same call replaces the previous backup.
  ASSERT_EQ(store().Passwords().ExportPkcs12(path, Secret("pw1"), &message), 0);
  EXPECT_NE(HostFile(path), "the previous backup");
}

}  // namespace
}  // namespace testing
}  // namespace vexa
