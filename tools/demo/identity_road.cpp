#include "tools/demo/identity_road.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/base64.h"
#include "identity/command_records.h"
#include "identity/dialogs/cert_admin_dialogs.h"
#include "identity/dialogs/cert_admin_wizards.h"
#include "identity/dispatcher.h"
#include "identity/global_state.h"
#include "identity/identity_commands.h"
#include "identity/record_fields.h"
#include "platform/text/gbk.h"

namespace {

using vexa::CopyBytesField;
using vexa::CopyTextField;
using vexa::FieldText;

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

template <typename Input, typename Output>
void Run(vexa::GlobalState& state, std::int32_t type, std::int32_t id, Input* input,
         Output* output) {
  vexa::DispatchCommand(state, type, id, input, output);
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
  vexa::GlobalState& state = vexa::IdentityService();

  std::string message;
  int code = state.InitializeGlobal(&message);
  Step("VEXAInitialize", code, message);
  if (code != 0) {
    return g_failures;
  }

  // The person restores the backup through the import wizard and logs in through the login
  // dialog; what they do comes from the machine's front-end script.
  std::string placed = PlaceBackup(machine, files + "/user.p12", kDemoBackupPath);
  if (!placed.empty()) {
    std::printf("cannot place the backup: %s\n", placed.c_str());
    return g_failures + 1;
  }
  Step("import wizard (restore)", vexa::AdminCertImport(), "");

  vexa::AdminResult login = vexa::AdminLogin(kUserName);
  Step("login dialog", login.code, login.message.value_or(""));

  vexa::CreateLoginUserInfoInput token_input{};
  CopyBytesField(token_input.token_prefix, std::string(16, '*'));
  CopyTextField(token_input.user_name, kUserName);
  vexa::CreateLoginUserInfoOutput token{};
  Run(state, vexa::CMD_LOGIN, vexa::kCmdCreateLoginUserInfo, &token_input, &token);
  Step("CreateLoginUserInfo", token.code, FieldText(token.message));
  std::string signed_data = FromBase64(token.signed_data);
  std::printf("  signed data: %s + 8-byte time stamp\n",
              signed_data.substr(0, signed_data.size() >= 8 ? signed_data.size() - 8 : 0).c_str());

  vexa::VerifySignatureInput verify{};
  verify.signed_data = token.signed_data;
  CopyBytesField(verify.signature, std::string(token.signature));
  CopyBytesField(verify.certificate, std::string(token.certificate));
  vexa::PlainOutput verified{};
  Run(state, vexa::CMD_LOGIN, vexa::kCmdVerifySignature, &verify, &verified);
  Step("VerifySignature (token)", verified.code, FieldText(verified.message));

  const std::string text = plat::Utf8ToGbk("同意付款 100 元");
  vexa::SignatureInput sign{};
  sign.text_length = static_cast<std::int32_t>(text.size());
  sign.text = text.data();
  char* block = nullptr;
  vexa::SignatureOutput signature{};
  signature.signed_data = &block;
  Run(state, vexa::CMD_LOGIN, vexa::kCmdSignature, &sign, &signature);
  Step("Signature", signature.code, FieldText(signature.message));
  Run(state, vexa::CMD_LOGIN, vexa::kCmdFreeBuffer, block, static_cast<void*>(nullptr));

  const std::string backup = machine.UserProfile() + "\\backup.p12";
  vexa::CertExportInput export_input{};
  CopyBytesField(export_input.backup_path, backup);
  CopyBytesField(export_input.password, login_password);
  vexa::PlainOutput exported{};
  Run(state, vexa::CMD_USER_MANAGE, vexa::kCmdCertExport, &export_input, &exported);
  Step("back the certificate up", exported.code, FieldText(exported.message));
  std::printf("  backup: %s\n", plat::GbkToUtf8(backup).c_str());

  vexa::ChangePasswdInput change{};
  CopyTextField(change.user_name, kUserName);
  CopyBytesField(change.old_password, login_password);
  CopyBytesField(change.new_password, kNewPassword);
  vexa::PlainOutput changed{};
  Run(state, vexa::CMD_USER_MANAGE, vexa::kCmdChangePasswd, &change, &changed);
  Step("change the password", changed.code, FieldText(changed.message));

  vexa::PlainOutput logged_out{};
  Run(state, vexa::CMD_LOGIN, vexa::kCmdLogout, static_cast<void*>(nullptr), &logged_out);
  Step("Logout", logged_out.code, FieldText(logged_out.message));

  vexa::DeleteUserInput remove{};
  CopyTextField(remove.user_name, kUserName);
  vexa::PlainOutput deleted{};
  Run(state, vexa::CMD_USER_MANAGE, vexa::kCmdDeleteUser, &remove, &deleted);
  Step("delete the user", deleted.code, FieldText(deleted.message));

  code = state.UninitializeGlobal(&message);
  Step("VEXAUninitialize", code, message);
  return g_failures;
}
