// The signature check (2,38) on tokens and page signatures made by the login road: which anchor
// files make a token verify, and which changes to the token, the certificate or the clock make
// it fail; the same check as the server object reaches it; the process's service entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/quelvix/pkcs12_object.h"
#include "identity/commands/cert_from_backup.h"
#include "identity/commands/cert_user_id.h"
#include "identity/commands/verify_signature.h"
#include "identity/store/cert_backup_check.h"
#include "tests/identity_test_fixture.h"

namespace vexa {
namespace {

using testing::CertFile;
using testing::IdentityFile;

constexpr char kName[] = "王小明";
constexpr char kAnchorPath[] = "C:\\anchors\\verify.pem";

plat::SecretBytes Secret(const std::string& text) {
  return plat::SecretFrom(text.data(), text.size());
}

std::string ToBase64(const std::string& bytes) {
  std::string text(bytes.size() / 3 * 4 + 5, '\0');
  const int length = Base64Encode(bytes.data(), static_cast<int>(bytes.size()), &text[0],
                                  static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// The three texts of a signed item, as a verifying host receives them.
struct SignedItem {
  std::string data;
  std::string signature;
  std::string certificate;
};

// A user restored from its backup and logged in, on a machine whose verification anchors are
// the file at kAnchorPath (missing until a test puts one there).
class VerifySignatureTest : public testing::IdentityFixture {
 protected:
  explicit VerifySignatureTest(
      const std::string& settings = "[vexa]\nverify_trust_anchors=" + std::string(kAnchorPath) +
                                    "\n")
      : IdentityFixture(settings) {}

  void SetUp() override {
    ASSERT_EQ(0, Initialize());
    PlainOutput imported = ImportBackup("wang.p12", "Wang1234", "NewPass1", kName);
    ASSERT_EQ(0, imported.code) << FieldText(imported.message);
    PlainOutput login = Login(kName, "NewPass1");
    ASSERT_EQ(0, login.code) << FieldText(login.message);
    CreateLoginUserInfoOutput token = Token(kName);
    ASSERT_EQ(0, token.code) << FieldText(token.message);
    m_token = {FieldText(token.signed_data), FieldText(token.signature),
               FieldText(token.certificate)};
  }

  void TrustIssuingCa() { PutFile(kAnchorPath, IdentityFile("root.pem")); }

  // (2,38) through the dispatcher; the output's message must be empty whatever the code.
  int Verify(const SignedItem& item) {
    VerifySignatureInput input{};
    input.signed_data = item.data.c_str();
    CopyBytesField(input.signature, item.signature);
    CopyBytesField(input.certificate, item.certificate);
    PlainOutput output{};
    Run(CMD_LOGIN, kCmdVerifySignature, &input, &output);
    EXPECT_EQ("", FieldText(output.message));
    return output.code;
  }

  SignedItem m_token;
};

TEST_F(VerifySignatureTest, VerifiesOnlyUnderAnAnchorThatIssuedTheCertificate) {
  const std::string root_der = IdentityFile("root.der");
  const std::string root_pem = IdentityFile("root.pem");
  const std::string foreign_pem = CertFile("ca.pem");
  struct Case {
    const char* name;
    std::string anchor_file;  // "" leaves no file at the configured path
    int code;
  };
  const std::vector<Case> cases = {
      {"issuing CA, DER", root_der, 0},
      {"issuing CA, PEM", root_pem, 0},
      {"issuing CA after a foreign one", foreign_pem + root_pem, 0},
      {"foreign CA only", foreign_pem, -1},
      {"the user's own certificate", IdentityFile("wang.der"), -1},
      {"no anchor file", "", -1},
      {"a file of no certificate", "not a certificate", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.anchor_file.empty()) {
      (void)m_temp.machine().fs().Remove(m_temp.Host(kAnchorPath));
    } else {
      PutFile(kAnchorPath, c.anchor_file);
    }
    EXPECT_EQ(c.code, Verify(m_token));
  }
}

TEST_F(VerifySignatureTest, AnyChangeToTheSignedItemFails) {
  TrustIssuingCa();
  ASSERT_EQ(0, Verify(m_token));
  // One Base64 character changed inside the text (not in its padding).
  const auto changed = [](std::string text) {
    text[4] = text[4] == 'A' ? 'B' : 'A';
    return text;
  };
  const std::string other_user = ToBase64(IdentityFile("li.der"));
  struct Case {
    const char* name;
    SignedItem item;
  };
  const std::vector<Case> cases = {
      {"data changed", {changed(m_token.data), m_token.signature, m_token.certificate}},
      {"signature changed", {m_token.data, changed(m_token.signature), m_token.certificate}},
      {"another user's certificate of the same CA",
       {m_token.data, m_token.signature, other_user}},
      {"certificate changed", {m_token.data, m_token.signature, changed(m_token.certificate)}},
      {"data not Base64", {"!!!!", m_token.signature, m_token.certificate}},
      {"signature not Base64", {m_token.data, "%%%%", m_token.certificate}},
      {"certificate not Base64", {m_token.data, m_token.signature, "****"}},
      {"data cut to a lone character", {m_token.data.substr(0, 1), m_token.signature,
                                        m_token.certificate}},
      {"empty data", {"", m_token.signature, m_token.certificate}},
      {"empty signature", {m_token.data, "", m_token.certificate}},
      {"empty certificate", {m_token.data, m_token.signature, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(-1, Verify(c.item));
  }

  VerifySignatureInput no_data{};
  CopyBytesField(no_data.signature, m_token.signature);
  CopyBytesField(no_data.certificate, m_token.certificate);
  PlainOutput output{};
  Run(CMD_LOGIN, kCmdVerifySignature, &no_data, &output);
  EXPECT_EQ(-1, output.code);
}

// The user's certificate is in force from 2020-01-01 to 2049-12-31 23:59:59 UTC, judged by the
// machine clock's UTC time, not the server clock's local time counted as UTC.
TEST_F(VerifySignatureTest, CertificateMustBeInForceByTheMachineClock) {
  TrustIssuingCa();
  constexpr std::int64_t kEndUtcSeconds = 2524607999;  // 2049-12-31 23:59:59 UTC
  m_clock.Advance((kEndUtcSeconds - 1 - testing::kTestUtcSeconds) * 1000000);
  EXPECT_EQ(0, Verify(m_token));
  m_clock.Advance(2 * 1000000);
  EXPECT_EQ(-1, Verify(m_token));

  constexpr std::int64_t kBeginUtcSeconds = 1577836800;  // 2020-01-01 00:00:00 UTC
  m_clock.Advance((kBeginUtcSeconds - 1 - (kEndUtcSeconds + 1)) * 1000000);
  EXPECT_EQ(-1, Verify(m_token));
  m_clock.Advance(2 * 1000000);
  EXPECT_EQ(0, Verify(m_token));
}

// A page's signature verifies like a token, and the check needs no initialised service.
TEST_F(VerifySignatureTest, PageSignatureVerifiesWithoutTheService) {
  TrustIssuingCa();
  std::string signed_text;
  SignatureOutput page = Sign("转账 100 元", &signed_text);
  ASSERT_EQ(0, page.code) << FieldText(page.message);
  const SignedItem item = {ToBase64(signed_text), FieldText(page.signature), m_token.certificate};
  std::string message;
  ASSERT_EQ(0, m_state.UninitializeGlobal(&message)) << message;
  EXPECT_EQ(0, Verify(item));
  EXPECT_EQ(0, Verify(m_token));
}

// The server object's entry: the message is written only when the code is not 0.
TEST_F(VerifySignatureTest, HostEntryWritesTheMessageOnlyOnFailure) {
  TrustIssuingCa();
  std::string message = "untouched";
  EXPECT_EQ(0, RunVerifySignature(m_token.data, m_token.signature, m_token.certificate, &message));
  EXPECT_EQ("untouched", message);
  EXPECT_EQ(-1, RunVerifySignature(m_token.data, "AAAA", m_token.certificate, &message));
  EXPECT_EQ("", message);
  EXPECT_EQ(-1, RunVerifySignature(m_token.data, "AAAA", m_token.certificate, nullptr));
}

// With the setting absent nothing verifies, even with the issuing CA's file in place.
class VerifyWithoutAnchorSettingTest : public VerifySignatureTest {
 protected:
  VerifyWithoutAnchorSettingTest() : VerifySignatureTest("") {}
};

TEST_F(VerifyWithoutAnchorSettingTest, NothingVerifies) {
  TrustIssuingCa();
  EXPECT_EQ(-1, Verify(m_token));
  std::string message = "untouched";
  EXPECT_EQ(-1, RunVerifySignature(m_token.data, m_token.signature, m_token.certificate, &message));
  EXPECT_EQ("", message);
}

// What a host matches after the check: the token's USERID against its certificate's.
TEST_F(VerifySignatureTest, TokenUserIsTheCertificatesUser) {
  std::string user_id;
  std::string message = "untouched";
  ASSERT_EQ(0, GetUserIdFromCert(m_token.certificate, &user_id, &message));
  EXPECT_EQ("untouched", message);
  const std::string data = testing::FromBase64(m_token.data.c_str());
  ASSERT_GT(data.size(), 8u);
  EXPECT_EQ(data.substr(data.find('~') + 1, data.size() - 8 - data.find('~') - 1), user_id);
}

TEST(CertUserIdTest, FirstPartOfTheSerialNumberOrCodeOne) {
  struct Case {
    const char* name;
    std::string certificate;  // Base64
    int code;
    std::string user_id;
  };
  const std::vector<Case> cases = {
      {"six digits", ToBase64(IdentityFile("wang.der")), 0, "310101"},
      {"seven digits", ToBase64(IdentityFile("long_id.der")), 0, "3101050"},
      {"no serialNumber", ToBase64(CertFile("ca.der")), 1, ""},
      {"not a certificate", ToBase64("not a certificate"), 1, ""},
      {"not Base64", "****", 1, ""},
      {"empty", "", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string user_id = "untouched";
    std::string message;
    EXPECT_EQ(c.code, GetUserIdFromCert(c.certificate, &user_id, &message));
    EXPECT_EQ(c.code == 0 ? c.user_id : "untouched", user_id);
    EXPECT_EQ(c.code == 0 ? "" : kCertUserIdMissingMessage, message);
  }
}

// The export's backup, opened with the login password, gives the certificate of the user's
// tokens; any other password gives none.
TEST_F(VerifySignatureTest, BackupGivesTheTokensCertificate) {
  const std::string path = "C:\\backup\\export.p12";
  PlainOutput exported = Export(path, "NewPass1");
  ASSERT_EQ(0, exported.code) << FieldText(exported.message);
  const std::string backup = ToBase64(FileAt(path));
  std::string certificate;
  std::string message = "untouched";
  ASSERT_EQ(0, GetCertFromPkcs12(backup, Secret("NewPass1"), &certificate, &message));
  EXPECT_EQ(m_token.certificate, certificate);
  EXPECT_EQ("untouched", message);

  certificate = "untouched";
  EXPECT_EQ(kBackupNoCert, GetCertFromPkcs12(backup, Secret("Wang1234"), &certificate, &message));
  EXPECT_EQ(kBackupNoCertMessage, message);
  EXPECT_EQ("untouched", certificate);
}

// Backups whose key is missing or not the certificate's, and texts that are no backup.
TEST(CertFromBackupTest, RefusesWhatIsNotAUsersOwnPair) {
  const plat::SecretBytes password = BackupFilePassword(Secret("Wang1234"));
  Pkcs12Object original(IdentityFile("wang.p12"));
  KeyObject wang_key(KEY_ALG_RSA, KEY_PRIVATE, std::string());
  ASSERT_EQ(0, original.GetKey(&wang_key, "default", password, 0));
  CertObject wang_cert(IdentityFile("wang.der"));
  CertObject li_cert(IdentityFile("li.der"));
  Pkcs12Object cert_only;
  cert_only.AddCert(&wang_cert, "default", password);
  Pkcs12Object mixed;
  mixed.AddCert(&li_cert, "default", password);
  mixed.AddKey(&wang_key, "default", password);
  Pkcs12Object renamed;
  renamed.AddCert(&wang_cert, "wang", password);
  renamed.AddKey(&wang_key, "wang", password);

  struct Case {
    const char* name;
    std::string backup;  // Base64
    int code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"the generated backup", ToBase64(IdentityFile("wang.p12")), 0, "untouched"},
      {"no key", ToBase64(cert_only.Serialize()), kBackupNoKey, kBackupNoKeyMessage},
      {"another user's certificate", ToBase64(mixed.Serialize()), kBackupKeyMismatch,
       kBackupKeyMismatchMessage},
      {"not named default", ToBase64(renamed.Serialize()), kBackupNoCert, kBackupNoCertMessage},
      {"not PKCS #12", ToBase64("not a backup"), kResultAppException, "ERR PFX LOAD"},
      {"empty", "", kBackupNoCert, kBackupNoCertMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string certificate = "untouched";
    std::string message = "untouched";
    EXPECT_EQ(c.code, GetCertFromPkcs12(c.backup, Secret("Wang1234"), &certificate, &message));
    EXPECT_EQ(c.message, message);
    EXPECT_EQ(c.code == 0 ? ToBase64(IdentityFile("wang.der")) : "untouched", certificate);
  }
}

}  // namespace
}  // namespace vexa
