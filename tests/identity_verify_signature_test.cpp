// The signature check (2,38) on tokens and page signatures made by the login road: which anchor
// files make a token verify, and which changes to the token, the certificate or the clock make
// it fail; the same check as the server object reaches it; the process's service entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "identity/verify_signature.h"
#include "tests/identity_test_fixture.h"

namespace vexa {
namespace {

using testing::CertFile;
using testing::IdentityFile;

constexpr char kName[] = "王小明";
constexpr char kAnchorPath[] = "C:\\anchors\\verify.pem";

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

// The process's service entry comes with the real commands registered, once.
TEST(IdentityServiceTest, RegistersTheIdentityCommandsOnTheProcessState) {
  GlobalState& service = IdentityService();
  EXPECT_EQ(&TheGlobalState(), &service);
  EXPECT_EQ(&service, &IdentityService());
  const CommandSets& sets = service.GetCommandSets();
  EXPECT_TRUE(sets.user_manage && sets.login_commands && sets.free_buffer &&
              sets.verify_signature);
  EXPECT_EQ(nullptr, service.GetGlobalVar());
}

}  // namespace
}  // namespace vexa
