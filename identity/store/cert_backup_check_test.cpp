// Backup files and the user a certificate names: every refusal of a restore, checked on backups
// made by the OpenSSL command line (testdata/make_certs.sh, folder identity/), and the reading
// of user identifiers and names stored as BMP and UTF-8 strings.
#include "identity/store/cert_backup_check.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/app_exception.h"
#include "foundation/quelvix/cert_object.h"
#include "foundation/quelvix/key_object.h"
#include "foundation/quelvix/pkcs12_object.h"
#include "foundation/quelvix/testing/openssl_cli_fixture.h"
#include "foundation/quelvix/testing/pse_test_fixture.h"
#include "identity/store/cert_user_info.h"

namespace vexa {
namespace {

// Every backup, certificate and key these tests use is read from the identity folder of the test
// data through testing::CertFile.
std::string IdentityFile(const std::string& name) { return testing::CertFile("identity/" + name); }

// The RSAPrivateKey DER of a generated identity key, by the command line.
std::string IdentityKeyDer(const std::string& user) {
  // The key is converted in a workspace of its own, so the traditional RSAPrivateKey DER can be
  // compared with m_content.key_der or loaded as another user's key. EXPECT_EQ is used instead of
  // ASSERT_EQ because gtest's ASSERT macros only compile in functions returning void.
  testing::OpenSslCli cli;
  cli.WriteFile("key.pem", IdentityFile(user + ".key"));
  EXPECT_EQ(0, cli.Run("rsa -in key.pem -traditional -outform DER -out key.der"));
  return cli.ReadFile("key.der");
}

class CertBackupCheckTest : public testing::PseFixture {
 protected:
  int Check(const std::string& content, const std::string& login_password,
            const std::string& user_name) {
    // The message is cleared first so that a call that leaves it untouched is not judged by the
    // previous call's text.
    m_message.clear();
    return CheckCertBackup(content, testing::SecretOf(login_password), user_name, m_pse,
                           ServerClockToday(), &m_content, &m_message);
  }

  // This PSE is shared by every Check call. TrustAnchorsOfThePseDecide builds its own PSE objects
  // after each UseAnchorFile instead of reusing this one.
  PSE m_pse{""};
  CertBackupContent m_content;
  std::string m_message;
};

TEST_F(CertBackupCheckTest, AcceptsBackupsOfTheCommandLineAndHandsOutTheUser) {
  // Both backups hold the same identity, so each must give the same certificate, key and user.
  for (const char* file : {"wang.p12", "wang_aes.p12"}) {
    // ASSERT_EQ stops the field checks from running on a refused restore, and the streamed message
    // shows why the restore was refused.
    ASSERT_EQ(0, Check(IdentityFile(file), "Wang1234", "王小明")) << file << ": " << m_message;
    EXPECT_EQ("", m_message);
    EXPECT_EQ(IdentityFile("wang.der"), m_content.cert_der);
    EXPECT_EQ(IdentityKeyDer("wang"), plat::RevealCopy(m_content.key_der));
    // The serialNumber "310101.01.0000000000000001" splits into three parts of 6, 2 and 16 bytes,
    // exactly the limits ReadCertUserInfo allows.
    EXPECT_EQ("310101", m_content.user.user_id);
    EXPECT_EQ("王小明", m_content.user.user_name);
    EXPECT_EQ("01", m_content.user.second_part);
    EXPECT_EQ("0000000000000001", m_content.user.third_part);
  }
  // Check passes ServerClockToday(), and the fixture's clock gives the same day that the other
  // tests pass by hand.
  EXPECT_EQ("20240601", ServerClockToday());
}

TEST_F(CertBackupCheckTest, RefusesWithTheRestoreCodeOfTheFirstFailingCheck) {
  struct Case {
    const char* file;
    const char* login_password;
    const char* user_name;
    int code;
    const char* message;
  };
  // Each case fails one check. A password differing only in case, or an empty one, gives 1. An
  // over-long user identifier gives 2. A name that differs, even by a trailing space, gives 4, so
  // names are compared byte for byte. An expired certificate gives 7.
  const Case cases[] = {
      {"wang.p12", "wang1234", "王小明", 1, "用户名、密码或证书出错!(1)"},
      {"wang.p12", "", "王小明", 1, "用户名、密码或证书出错!(1)"},
      {"long_id.p12", "Long1234", "钱长号", 2, "无法从恢复的证书中获得用户信息"},
      {"wang.p12", "Wang1234", "李雷", 4, "用户名、密码或证书出错!(2)"},
      {"wang.p12", "Wang1234", "王小明 ", 4, "用户名、密码或证书出错!(2)"},
      {"expired.p12", "Old12345", "赵过期", 7, "恢复的证书无效"},
      {"big.p12", "Big12345", "韩梅梅", -4, "增加用户出错"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.code, Check(IdentityFile(c.file), c.login_password, c.user_name)) << c.file;
    EXPECT_EQ(c.message, m_message) << c.file;
  }
}

TEST_F(CertBackupCheckTest, KeyMissingOrOfAnotherUser) {
  // The backups built here are protected with the password derived from the login password, so the
  // password check passes and later checks decide the code.
  const plat::SecretBytes password = BackupFilePassword(testing::SecretOf("Wang1234"));
  CertObject wang(IdentityFile("wang.der"));
  KeyObject li_key(KEY_ALG_RSA, KEY_PRIVATE, IdentityKeyDer("li"));
  ASSERT_TRUE(li_key.IsValid());

  Pkcs12Object cert_only;
  cert_only.AddCert(&wang, "default", password);
  // A certificate without its key gives 5.
  EXPECT_EQ(5, Check(cert_only.Serialize(), "Wang1234", "王小明"));
  EXPECT_EQ("用户名、密码或证书出错!(3)", m_message);

  Pkcs12Object mismatched;
  mismatched.AddCert(&wang, "default", password);
  mismatched.AddKey(&li_key, "default", password);
  // Wang's certificate with Li's key gives 6.
  EXPECT_EQ(6, Check(mismatched.Serialize(), "Wang1234", "王小明"));
  EXPECT_EQ("证书的公私钥不匹配", m_message);

  // Named otherwise than "default": nothing is found.
  Pkcs12Object renamed;
  renamed.AddCert(&wang, "wang", password);
  // The result is code 1, the same as a wrong password.
  EXPECT_EQ(1, Check(renamed.Serialize(), "Wang1234", "王小明"));
}

TEST_F(CertBackupCheckTest, TrustAnchorsOfThePseDecide) {
  // With the test chain's root as the only anchor, Wang's certificate gets 7, the same code an
  // expired certificate gets.
  UseAnchorFile(testing::ChainDer("root"));
  PSE anchored("");
  EXPECT_EQ(7, CheckCertBackup(IdentityFile("wang.p12"), testing::SecretOf("Wang1234"), "王小明",
                               anchored, "20240601", &m_content, &m_message));
  // With Wang's own root as the anchor, the same backup is accepted.
  UseAnchorFile(IdentityFile("root.der"));
  PSE own_root("");
  EXPECT_EQ(0, CheckCertBackup(IdentityFile("wang.p12"), testing::SecretOf("Wang1234"), "王小明",
                               own_root, "20240601", &m_content, &m_message));
}

// The certificate ends at 23:59:59 UTC on 20491231, yet that whole day counts as valid and
// 20500101 does not. An empty day, or one with seven digits, gives 7 because today must be eight
// digits.
TEST_F(CertBackupCheckTest, ValidityIsJudgedInWholeLocalDays) {
  const std::string backup = IdentityFile("wang.p12");
  const plat::SecretBytes password = testing::SecretOf("Wang1234");
  struct Case {
    const char* today;
    int code;
  };
  // The certificate runs from 2020-01-01 00:00:00 to 2049-12-31 23:59:59 UTC.
  for (const Case& c : {Case{"20191231", 7}, Case{"20200101", 0}, Case{"20491231", 0},
                        Case{"20500101", 7}, Case{"", 7}, Case{"2024061", 7}}) {
    EXPECT_EQ(c.code, CheckCertBackup(backup, password, "王小明", m_pse, c.today, &m_content,
                                      &m_message))
        << c.today;
  }
}

TEST_F(CertBackupCheckTest, ContentThatIsNotPkcs12Throws) {
  // Content that is not PKCS#12 throws CAppException instead of returning a restore code, and so
  // does a backup cut to half its length.
  EXPECT_THROW(Check("not a backup file at all", "Wang1234", "王小明"), CAppException);
  std::string cut = IdentityFile("wang.p12");
  cut.resize(cut.size() / 2);
  EXPECT_THROW(Check(cut, "Wang1234", "王小明"), CAppException);
}

TEST_F(CertBackupCheckTest, BackupPasswordIsBase64OfTheMd5OfTheLoginPassword) {
  // printf Wang1234 | openssl dgst -md5 -binary | openssl base64 -A
  testing::OpenSslCli cli;
  // The file holds exactly the eight bytes of the password with no newline, as the printf in the
  // comment gives.
  cli.WriteFile("password", "Wang1234");
  std::string output;
  ASSERT_EQ(0, testing::RunInFolder(cli.Path("."),
                                    "openssl dgst -md5 -binary password | openssl base64 -A",
                                    &output));
  EXPECT_EQ(output, plat::RevealCopy(BackupFilePassword(testing::SecretOf("Wang1234"))));
  // The MD5 of even an empty password has 16 bytes, and its base64 is ceil(16/3)*4 = 24
  // characters.
  EXPECT_EQ(24u, BackupFilePassword(plat::SecretBytes()).size());
}

TEST_F(CertBackupCheckTest, ReadsTheWholeFileWhateverThePathLength) {
  const std::string bytes = IdentityFile("wang.p12");
  // Longer than the 128 bytes an input record once held, shorter than the machine's limit.
  const std::string folder = "C:\\" + std::string(150, 'd');
  // The path is 3 + 150 + 9 = 162 characters.
  const std::string long_path = folder + "\\wang.p12";
  ASSERT_TRUE(m_temp.machine().fs().CreateFolder(m_temp.Host(folder)).ok());
  PutFile(long_path, bytes);
  PutFile("C:\\empty.p12", "");

  struct Case {
    std::string path;
    int code;
    const char* message;
  };
  // An unopenable path gives -1, whether the file is missing, the path is a folder, the name is
  // 300 characters or it holds '*'. An empty file gives -2 with its own message.
  const Case cases[] = {
      {long_path, 0, ""},
      {"C:\\missing.p12", -1, "打开文件出错,请检查文件路径"},
      {"C:\\WINDOWS", -1, "打开文件出错,请检查文件路径"},
      {"C:\\" + std::string(300, 'x') + ".p12", -1, "打开文件出错,请检查文件路径"},
      {"C:\\bad*name.p12", -1, "打开文件出错,请检查文件路径"},
      {"C:\\empty.p12", -2, "打开文件出错"},
  };
  for (const Case& c : cases) {
    std::string content;
    std::string message;
    EXPECT_EQ(c.code, ReadCertBackupFile(c.path, &content, &message)) << c.path;
    EXPECT_EQ(c.message, message) << c.path;
    // Whenever the read fails, content must stay empty.
    EXPECT_EQ(c.code == 0 ? bytes : std::string(), content) << c.path;
  }
}

TEST(CertUserInfoTest, ReadsNumberAndNameFromBmpAndUtf8Subjects) {
  struct Case {
    std::string der;
    const char* user_id;
    const char* user_name;
  };
  // These cases cover the common name stored as a BMPString and as a UTF8String.
  const Case cases[] = {
      {testing::CertFile("user.der"), "123456", "张三"},  // BMPString common name
      {testing::CertFile("utf8.der"), "654321", "李四"},  // UTF8String common name
      {testing::CertFile("identity/li.der"), "310102", "李雷"},
  };
  for (const Case& c : cases) {
    CertObject cert(c.der);
    CertUserInfo info;
    ASSERT_TRUE(ReadCertUserInfo(cert, &info)) << c.user_id;
    EXPECT_EQ(c.user_id, info.user_id);
    EXPECT_EQ(c.user_name, info.user_name);
  }
  // No serialNumber, an over-long first part, or no certificate at all.
  CertUserInfo info;
  // ca.der has no serialNumber, long_id.der's first part is longer than 6 bytes, and a default
  // CertObject is not loaded.
  EXPECT_FALSE(ReadCertUserInfo(CertObject(testing::CertFile("ca.der")), &info));
  EXPECT_FALSE(ReadCertUserInfo(CertObject(testing::CertFile("identity/long_id.der")), &info));
  EXPECT_FALSE(ReadCertUserInfo(CertObject(), &info));
}

}  // namespace
}  // namespace vexa
