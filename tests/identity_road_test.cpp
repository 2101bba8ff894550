// The identity service's main road on a fresh machine, through the dispatcher as the identity
// control and the wizards drive it: initialise, restore a user from a backup made by the OpenSSL
// command line, log in, make a login token and a page signature and check both with the command
// line (the token also with the service's own check against the issuing CA), back the
// certificate up and read the backup with the command line, change the password, delete the
// user, uninitialise.
#include <gtest/gtest.h>

#include <string>

#include "foundation/os_name.h"
#include "foundation/quelvix/cert_object.h"
#include "foundation/quelvix/signature.h"
#include "foundation/quelvix/testing/openssl_cli_fixture.h"
#include "platform/registry/registry_api.h"
#include "tests/identity_test_fixture.h"

namespace vexa {
namespace {

using testing::FromBase64;
using testing::IdentityFile;

constexpr char kName[] = "王小明";

// A REG_SZ value of the product key; "<missing>" when it cannot be read.
std::string ProductValue(const char* name) {
  plat::HKEY key = nullptr;
  if (plat::RegOpenKeyExA(GetDataRootKey(GetOSName()), "SOFTWARE\\QRN\\VEXA", 0, plat::KEY_READ,
                          &key) != 0) {
    return "<missing>";
  }
  char value[512] = {};
  plat::DWORD size = sizeof(value) - 1;
  plat::DWORD type = 0;
  const auto status = plat::RegQueryValueExA(key, name, nullptr, &type,
                                             reinterpret_cast<plat::BYTE*>(value), &size);
  plat::RegCloseKey(key);
  return status == 0 && type == plat::REG_SZ ? std::string(value) : "<missing>";
}

bool Verifies(const std::string& cert_der, const std::string& data, const std::string& sig) {
  CertObject cert(cert_der);
  return VerifyData(&cert.PublicKey(), data.data(), static_cast<int>(data.size()), sig.data(),
                    static_cast<int>(sig.size()), DIGEST_SHA1);
}

// `openssl dgst -sha1 -verify` with the user's public key from the generated files.
int CommandLineVerify(const std::string& data, const std::string& signature) {
  vexa::testing::OpenSslCli cli;
  cli.WriteFile("data", data);
  cli.WriteFile("sig", signature);
  cli.WriteFile("pub.pem", IdentityFile("wang_public.pem"));
  return cli.Run("dgst -sha1 -verify pub.pem -signature sig data");
}

// The machine's anchors for signature checks.
constexpr char kAnchorPath[] = "C:\\anchors\\verify.pem";

class IdentityRoadTest : public testing::IdentityFixture {
 protected:
  IdentityRoadTest()
      : IdentityFixture("[vexa]\nverify_trust_anchors=" + std::string(kAnchorPath) + "\n") {}
};

TEST_F(IdentityRoadTest, FromFirstRunToUninitialise) {
  // First run: Global Key and Install Path in the registry, the data folders made.
  ASSERT_EQ(0, Initialize());
  const std::string install = Global().InstallPath();
  EXPECT_EQ(install, ProductValue("Install Path"));
  EXPECT_EQ(20u, ProductValue("Global Key").size());
  for (const char* folder : {"", "\\SysData", "\\Log", "\\Temp"}) {
    EXPECT_TRUE(Exists(install + folder)) << folder;
  }

  // Restore from the backup; the new user is current but not logged in.
  PlainOutput imported = ImportBackup("wang.p12", "Wang1234", "NewPass1", kName);
  ASSERT_EQ(0, imported.code) << FieldText(imported.message);
  EXPECT_EQ("", FieldText(imported.message));
  EXPECT_EQ(1, UserCount());
  GetCurrentUserOutput current = CurrentUser();
  ASSERT_EQ(0, current.code);
  EXPECT_EQ("000001", FieldText(current.user.user_no));
  EXPECT_EQ("310101", FieldText(current.user.user_id));
  EXPECT_EQ(kName, FieldText(current.user.user_name));
  EXPECT_EQ(1, current.user.cert_valid);
  EXPECT_TRUE(Exists(install + "\\SysData\\000001"));
  EXPECT_EQ(vexa::kResultNotLoggedIn, Token(kName).code);

  PlainOutput login = Login(kName, "NewPass1");
  ASSERT_EQ(0, login.code) << FieldText(login.message);

  // The login token: sixteen "*", "~", USERID, then the server clock's milliseconds (local
  // time counted as UTC), big-endian; its signature checks under the user's certificate.
  CreateLoginUserInfoOutput token = Token(kName);
  ASSERT_EQ(0, token.code) << FieldText(token.message);
  const std::string data = FromBase64(token.signed_data);
  const std::string signature = FromBase64(token.signature);
  ASSERT_EQ(31u, data.size());
  EXPECT_EQ("****************~310101", data.substr(0, 23));
  std::int64_t stamp = 0;
  for (int i = 23; i < 31; ++i) {
    stamp = (stamp << 8) | static_cast<unsigned char>(data[static_cast<std::size_t>(i)]);
  }
  EXPECT_EQ(LocalMillis(), stamp);
  EXPECT_EQ(IdentityFile("wang.der"), FromBase64(token.certificate));
  EXPECT_TRUE(Verifies(FromBase64(token.certificate), data, signature));
  EXPECT_EQ(0, CommandLineVerify(data, signature));
  // The service's own check trusts only the configured anchors: none while the anchor file the
  // machine names is missing, then the CA that issued the user's certificate.
  VerifySignatureInput verify{};
  verify.signed_data = token.signed_data;
  CopyBytesField(verify.signature, token.signature);
  CopyBytesField(verify.certificate, token.certificate);
  PlainOutput verified{};
  Run(CMD_LOGIN, kCmdVerifySignature, &verify, &verified);
  EXPECT_EQ(-1, verified.code);
  EXPECT_EQ("", FieldText(verified.message));
  PutFile(kAnchorPath, IdentityFile("root.pem"));
  verified = PlainOutput{};
  Run(CMD_LOGIN, kCmdVerifySignature, &verify, &verified);
  EXPECT_EQ(0, verified.code) << FieldText(verified.message);

  // A page's text, signed with its time stamp.
  m_clock.Advance(1500000);
  const std::string text = "转账 100 元 to 310101";
  std::string signed_text;
  SignatureOutput page = Sign(text, &signed_text);
  ASSERT_EQ(0, page.code) << FieldText(page.message);
  EXPECT_EQ(LocalMillis(), page.time_stamp);
  ASSERT_EQ(text.size() + 8, signed_text.size());
  EXPECT_EQ(text, signed_text.substr(0, text.size()));
  EXPECT_EQ(0, CommandLineVerify(signed_text, FromBase64(page.signature)));

  GetPublicKeyOutput public_key{};
  Run(CMD_LOGIN, kCmdGetPublicKey, static_cast<void*>(nullptr), &public_key);
  ASSERT_EQ(0, public_key.code);
  EXPECT_EQ(CertObject(IdentityFile("wang.der")).GetField("publicKey", ""),
            FromBase64(public_key.public_key));

  // The backup: a PKCS #12 file that the command line opens with Base64(MD5(password)).
  // Longer than the 128 bytes a backup path once was cut to.
  const std::string folder = "C:\\backup\\" + std::string(140, 'b');
  ASSERT_TRUE(m_temp.machine().fs().CreateFolder(m_temp.Host(folder)).ok());
  const std::string backup = folder + "\\wang_out.p12";
  PlainOutput exported = Export(backup, "NewPass1");
  ASSERT_EQ(0, exported.code) << FieldText(exported.message);
  {
    vexa::testing::OpenSslCli cli;
    cli.WriteFile("out.p12", FileAt(backup));
    cli.WriteFile("password", "NewPass1");
    std::string output;
    ASSERT_EQ(0, vexa::testing::RunInFolder(
                     cli.Path("."),
                     "openssl pkcs12 -in out.p12 -nodes -passin pass:$(openssl dgst -md5 -binary "
                     "password | openssl base64 -A) -out out.pem && openssl x509 -in out.pem "
                     "-outform DER -out cert.der && openssl rsa -in out.pem -traditional "
                     "-outform DER -out key.der",
                     &output))
        << output;
    EXPECT_EQ(IdentityFile("wang.der"), cli.ReadFile("cert.der"));
    EXPECT_NE(std::string::npos, cli.ReadFile("out.pem").find("friendlyName: default"));
    cli.WriteFile("wang.key", IdentityFile("wang.key"));
    ASSERT_EQ(0, cli.Run("rsa -in wang.key -traditional -outform DER -out expected.der"));
    EXPECT_EQ(cli.ReadFile("expected.der"), cli.ReadFile("key.der"));
  }

  // A new password: the old one no longer opens the store, the new one signs.
  ASSERT_EQ(0, ChangePassword(kName, "NewPass1", "Changed2").code);
  EXPECT_EQ(0, Token(kName).code);  // the session's key followed the new password
  EXPECT_EQ(0, Logout().code);
  EXPECT_EQ(2, Login(kName, "NewPass1").code);
  ASSERT_EQ(0, Login(kName, "Changed2").code);
  token = Token(kName);
  ASSERT_EQ(0, token.code);
  EXPECT_EQ(0, CommandLineVerify(FromBase64(token.signed_data), FromBase64(token.signature)));

  // Deleting the logged-in user logs out and removes the user's folder.
  ASSERT_EQ(0, DeleteUser(kName).code);
  EXPECT_EQ(0, UserCount());
  EXPECT_EQ(1, CurrentUser().code);
  EXPECT_EQ(vexa::kResultNotLoggedIn, Sign("text").code);
  EXPECT_FALSE(Global().IsLoggedIn());
  EXPECT_TRUE(Global().Pse().m_strUserKey.empty());
  EXPECT_FALSE(Exists(install + "\\SysData\\000001"));

  std::string message;
  EXPECT_EQ(0, m_state.UninitializeGlobal(&message));
  EXPECT_EQ("UN初始化成功", message);
  PlainOutput after = Login(kName, "Changed2");
  EXPECT_EQ(vexa::kResultNoGlobalState, after.code);
  EXPECT_EQ("g_GlobalVar为空#1", FieldText(after.message));
}

}  // namespace
}  // namespace vexa
