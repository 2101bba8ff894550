#include "tools/demo/identity_road.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/base64.h"
#include "identity/control/cert_admin_operations.h"
#include "identity/dialogs/cert_import_wizard.h"
#include "identity/service/identity_client.h"
#include "platform/base/secret_bytes.h"
#include "platform/text/gbk.h"

namespace {

// The user's name as the certificate's common name holds it (GBK).
const char kUserName[] = "王小明";
const char kNewPassword[] = "Demo2026";

int g_failures = 0;

void Step(const char* what, int code, const std::string& message_gbk, int expected = 0) {
  std::printf("%-28s code %4d  %s\n", what, code, plat::GbkToUtf8(message_gbk).c_str());
  if (code != expected) {
    ++g_failures;
  }
}

// A host path as a path of the machine's drive Z:, which is the host's "/".
std::string OnDriveZ(const std::string& host_path) {
  std::string path = "Z:";
  for (char c : host_path) {
    path.push_back(c == '/' ? '\\' : c);
  }
  return plat::Utf8ToGbk(path);
}

std::string FromBase64(const char* text) {
  const int length = static_cast<int>(std::strlen(text));
  std::string bytes(static_cast<std::size_t>(length) + 3, '\0');
  const int decoded = vexa::Base64Decode(text, length, &bytes[0], static_cast<int>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(decoded > 0 ? decoded : 0));
  return bytes;
}

// Where the front-end script expects the backup the person restores.
const char kDemoBackupPath[] = "C:\\Demo\\user.cer";

// Copies a host file to a path of the machine; an empty text, or why it failed.
std::string PlaceBackup(plat::Machine& machine, const std::string& host_file,
                        const std::string& windows_path) {
  auto bytes = plat::ReadWholeFile(machine.fs(), host_file);
  auto target = machine.ResolvePath(windows_path);
  if (!bytes.ok() || !target.ok()) {
    return (!bytes.ok() ? bytes.status() : target.status()).ToString();
  }
  const std::string folder = target->substr(0, target->rfind('/'));
  if (!machine.fs().Stat(folder).ok()) {
    plat::Status made = machine.fs().CreateFolder(folder);
    if (!made.ok()) {
      return made.ToString();
    }
  }
  plat::Status written = plat::WriteFileAtomically(machine.fs(), *target, bytes->data(),
                                                   bytes->size());
  return written.ok() ? std::string() : written.ToString();
}

}  // namespace

int RunIdentityRoad(plat::Machine& machine, const std::string& files,
                    const std::string& login_password) {
  g_failures = 0;
  // The identity service trusts the demo CA for signature verification.
  if (!machine.SetSetting("vexa", "verify_trust_anchors", OnDriveZ(files + "/ca.der")).ok()) {
    std::printf("cannot set the trust anchor\n");
    return 1;
  }
  vexa::IdentityClient client;
  vexa::IdentityResult result = client.Initialize();
  Step("VEXAInitialize", result.code, result.message);
  if (!result.ok()) {
    return g_failures;
  }

  // The person restores the backup through the import wizard and logs in through the login
  // dialog; what they do comes from the machine's front-end script.
  std::string placed = PlaceBackup(machine, files + "/user.p12", kDemoBackupPath);
  if (!placed.empty()) {
    std::printf("cannot place the backup: %s\n", placed.c_str());
    return g_failures + 1;
  }
  Step("import wizard (restore)", vexa::RunCertImportWizard(), "");

  vexa::AdminResult login = vexa::AdminLogin(kUserName);
  Step("login dialog", login.code, login.message.value_or(""));

  const vexa::LoginTokenResult token = client.CreateLoginUserInfo(kUserName);
  Step("CreateLoginUserInfo", token.code, token.message);
  std::string signed_data = FromBase64(token.signed_data.c_str());
  std::printf("  signed data: %s + 8-byte time stamp\n",
              signed_data.substr(0, signed_data.size() >= 8 ? signed_data.size() - 8 : 0).c_str());

  result = client.VerifySignature(token.signed_data, token.signature, token.certificate);
  Step("VerifySignature (token)", result.code, result.message);

  const vexa::SignatureResult signature = client.Signature(plat::Utf8ToGbk("同意付款 100 元"));
  Step("Signature", signature.code, signature.message);

  const plat::SecretBytes password = plat::SecretFrom(login_password.data(), login_password.size());
  const std::string backup = machine.UserProfile() + "\\backup.p12";
  result = client.CertExport(backup, password);
  Step("back the certificate up", result.code, result.message);
  std::printf("  backup: %s\n", plat::GbkToUtf8(backup).c_str());

  result = client.ChangePassword(kUserName, password,
                                 plat::SecretFrom(kNewPassword, std::strlen(kNewPassword)));
  Step("change the password", result.code, result.message);

  result = client.Logout();
  Step("Logout", result.code, result.message);

  result = client.DeleteUser(kUserName);
  Step("delete the user", result.code, result.message);

  result = client.Uninitialize();
  Step("VEXAUninitialize", result.code, result.message);
  return g_failures;
}
