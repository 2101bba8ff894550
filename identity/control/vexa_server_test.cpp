// VEXAServer through the real COM path: its refusals and results for hosts that receive what
// the identity control signed, with certificates and backups made by the OpenSSL command line.
#include <gtest/gtest.h>

#include "foundation/quelvix/testing/cert_files_fixture.h"
#include "identity/commands/base64_text.h"
#include "identity/control/testing/control_test_fixture.h"
#include "identity/control/vexa_server_interface.h"
#include "platform/com/bstr.h"

namespace vexa {
namespace testing {
namespace {

using namespace plat;  // NOLINT: the Windows names

// Each test gets a new server made through the version-independent ProgID and reached only as
// IDispatch, so calls go through the type table's in/out marshalling; TearDown releases it before
// the fixture's own teardown.
class VexaServerTest : public ControlFixture {
 protected:
  void SetUp() override { m_server = Create(u"VEXA.VEXAServer"); }
  void TearDown() override { m_server.Reset(); }

  ComPtr<IDispatch> m_server;
};

// Only a byte-for-byte match with "hello, c" answers "xol": a change of case, a removed space or
// an empty text each answer "ruk".
TEST_F(VexaServerTest, XolTestAnswersOnlyTheExactGreeting) {
  const std::pair<std::string, std::string> cases[] = {
      {"hello, c", "xol"}, {"Hello, C", "ruk"}, {"hello,c", "ruk"}, {"", "ruk"}};
  for (const auto& c : cases) {
    Arg text = Arg::Text(c.first);
    ASSERT_EQ(Call(m_server.get(), u"Xol_Test", {&text}), S_OK);
    EXPECT_EQ(text.text(), c.second) << c.first;
  }
}

TEST_F(VexaServerTest, UserIdFromCertificateOrCodeOneWithoutOne) {
  struct Case {
    const char* what;
    std::string certificate;
    int code;
    std::string user_id;
    std::string message;
  };
  // On success only the user identifier is replaced and the message stays "kept"; on code 1 only
  // the message is replaced and the identifier stays "kept". An empty text and a Base64 text that
  // is not a certificate both give code 1.
  const Case cases[] = {
      {"user certificate", EncodeBase64Text(CertFile("identity/wang.der")), 0, "310101", "kept"},
      {"not Base64 of a certificate", "bm90IGEgY2VydGlmaWNhdGU=", 1, "kept", "证书中没有用户标识"},
      {"empty", "", 1, "kept", "证书中没有用户标识"},
  };
  for (const Case& c : cases) {
    Arg certificate = Arg::Text(c.certificate);
    Arg user_id = Arg::Text("kept");
    // The code starts at 99, so a method that never writes *piRet fails the check.
    Arg code(Variant(LONG{99}));
    Arg message = Arg::Text("kept");
    ASSERT_EQ(Call(m_server.get(), u"GetUserIDFromCert", {&certificate, &user_id, &code, &message}),
              S_OK);
    EXPECT_EQ(ReadI4(*code.value()), c.code) << c.what;
    EXPECT_EQ(user_id.text(), c.user_id) << c.what;
    EXPECT_EQ(message.text(), c.message) << c.what;
  }
}

TEST_F(VexaServerTest, CertificateFromBackupNeedsItsPassword) {
  const std::string backup = EncodeBase64Text(CertFile("identity/wang.p12"));
  const std::string certificate = EncodeBase64Text(CertFile("identity/wang.der"));
  struct Case {
    const char* what;
    std::string backup;
    std::string password;
    int code;
    std::string certificate;
    std::string message;  // prefix
  };
  // For the wrong password the code and the message's start are pinned. For a text that is not a
  // backup, only the range of the code is pinned: it falls to a guard code below -109.
  const Case cases[] = {
      {"right password", backup, "Wang1234", 0, certificate, "kept"},
      {"wrong password", backup, "Wang12345", 1, "kept", "用户名、密码或证书出错!(1)"},
      {"not a backup", "bm90IGEgYmFja3Vw", "", -111, "kept", ""},
  };
  for (const Case& c : cases) {
    Arg pkcs12 = Arg::Text(c.backup);
    Arg user = Arg::Text("anyone");
    Arg password = Arg::Text(c.password);
    Arg cert = Arg::Text("kept");
    Arg code(Variant(LONG{99}));
    Arg message = Arg::Text("kept");
    ASSERT_EQ(Call(m_server.get(), u"GetCertFromPKCS12",
                   {&pkcs12, &user, &password, &cert, &code, &message}),
              S_OK);
    const LONG result = ReadI4(*code.value());
    // Negative expected codes are checked as a range rather than as a value, and the message only
    // has to differ from what the test put in.
    if (c.code < 0) {
      EXPECT_LT(result, -109) << c.what;
      EXPECT_NE(message.text(), "kept") << c.what;
    } else {
      EXPECT_EQ(result, c.code) << c.what;
      // rfind(prefix, 0) == 0 tests that the message starts with the prefix; with the prefix
      // "kept" on success, it shows the message was not touched.
      EXPECT_EQ(message.text().rfind(c.message, 0), 0u) << c.what << ": " << message.text();
    }
    // The certificate is replaced only on code 0; every other case must leave "kept".
    EXPECT_EQ(cert.text(), c.certificate) << c.what;
  }
}

// Through the vtable, as a compiled host calls it: the BSTRs a result replaces are freed (the
// leak checker of the sanitizer build sees any that is not).
TEST_F(VexaServerTest, ReplacedStringsAreFreedThroughTheVtable) {
  // A compiled host's view: the same object through IVEXAServer's vtable, with no IDispatch
  // marshalling in between.
  ComPtr<IVEXAServer> server;
  ASSERT_EQ(m_server.As(IID_IVEXAServer, &server), S_OK);
  BSTR text = BstrFromGbk("hello, c");
  ASSERT_EQ(server->Xol_Test(&text), S_OK);
  EXPECT_EQ(GbkFromBstr(text), "xol");
  // *text is now "xol", so this call answers "ruk"; the "xol" BSTR it replaces must be freed by
  // the method.
  ASSERT_EQ(server->Xol_Test(&text), S_OK);
  EXPECT_EQ(GbkFromBstr(text), "ruk");
  SysFreeString(text);

  // An empty certificate gives code 1 and leaves user_id as "old".
  BSTR certificate = BstrFromGbk("");
  BSTR user_id = BstrFromGbk("old");
  BSTR message = BstrFromGbk("old");
  LONG code = 99;
  ASSERT_EQ(server->GetUserIDFromCert(&certificate, &user_id, &code, &message), S_OK);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(GbkFromBstr(user_id), "old");
  EXPECT_EQ(GbkFromBstr(message), "证书中没有用户标识");
  // Null pointers are answered without a crash.
  ASSERT_EQ(server->GetUserIDFromCert(nullptr, nullptr, nullptr, nullptr), S_OK);
  // The test owns all three BSTRs, including the message the method replaced.
  for (BSTR owned : {certificate, user_id, message}) {
    SysFreeString(owned);
  }
}

}  // namespace
}  // namespace testing
}  // namespace vexa
