// Each call fills its input record, dispatches, and reads its output record. Input records that
// hold a password are SecretRecords: wiped however the call ends.
#include "identity/service/identity_client.h"

#include <memory>
#include <vector>

#include "identity/core/dispatcher.h"
#include "identity/core/global_state.h"
#include "identity/core/record_fields.h"
#include "identity/service/identity_service.h"

namespace vexa {
namespace {

constexpr char kLoginTokenPrefix[] = "****************";
constexpr char kOpenFileFailed[] = "打开文件出错,请检查文件路径";
constexpr char kCreateFileFailed[] = "创建文件出错,请检查文件路径";
constexpr char kNoUserInfo[] = "用户信息获取失败";
// What the client answers for a request it refuses before dispatching, and for no current user.
constexpr int kRefused = -1;

// A zeroed input record that is wiped when it goes.
template <typename Record>
class SecretRecord {
 public:
  SecretRecord() = default;
  SecretRecord(const SecretRecord&) = delete;
  SecretRecord& operator=(const SecretRecord&) = delete;
  ~SecretRecord() { plat::SecureWipe(&m_record, sizeof(m_record)); }
  Record* operator->() { return &m_record; }
  Record* get() { return &m_record; }

 private:
  Record m_record{};
};

template <typename Output>
void CopyResult(const Output& output, IdentityResult* result) {
  result->code = output.code;
  if (output.code != kResultOk) {
    result->message = FieldText(output.message);
  }
}

template <typename Output>
IdentityResult ResultOf(const Output& output) {
  IdentityResult result;
  CopyResult(output, &result);
  return result;
}

IdentityResult Refused(const char* text) { return IdentityResult{kRefused, text}; }

// The init cores' text as the control's 128-byte buffer held it.
IdentityResult InitResult(int code, const std::string& text) {
  char buffer[kInitMessageBytes] = {};
  CopyTextField(buffer, text);
  return IdentityResult{code, FieldText(buffer)};
}

}  // namespace

IdentityClient::IdentityClient() : m_state(IdentityService()) {}

IdentityClient::IdentityClient(GlobalState& state) : m_state(state) {}

void IdentityClient::Run(std::int32_t type, std::int32_t id, void* input, void* output) {
  DispatchCommand(m_state, type, id, input, output);
}

IdentityResult IdentityClient::Initialize() {
  std::string text;
  const int code = m_state.InitializeGlobal(&text);
  return InitResult(code, text);
}

IdentityResult IdentityClient::Uninitialize() {
  std::string text;
  const int code = m_state.UninitializeGlobal(&text);
  return InitResult(code, text);
}

bool IdentityClient::IsLoggedIn() {
  GlobalVar* global = m_state.GetGlobalVar();
  return global != nullptr && global->IsLoggedIn();
}

IdentityResult IdentityClient::Login(const std::string& user_name,
                                     const plat::SecretBytes& password) {
  SecretRecord<LoginInput> input;
  CopyTextField(input->user_name, user_name);
  CopySecretField(input->password, password);
  PlainOutput output{};
  Run(CMD_LOGIN, kCmdLogin, input.get(), &output);
  return ResultOf(output);
}

IdentityResult IdentityClient::Logout() {
  PlainOutput output{};
  Run(CMD_LOGIN, kCmdLogout, nullptr, &output);
  return ResultOf(output);
}

LoginTokenResult IdentityClient::CreateLoginUserInfo(const std::string& user_name) {
  CreateLoginUserInfoInput input{};
  CopyTextField(input.token_prefix, kLoginTokenPrefix);
  CopyTextField(input.user_name, user_name);
  CreateLoginUserInfoOutput output{};
  Run(CMD_LOGIN, kCmdCreateLoginUserInfo, &input, &output);
  LoginTokenResult result;
  CopyResult(output, &result);
  if (result.ok()) {
    result.signed_data = FieldText(output.signed_data);
    result.signature = FieldText(output.signature);
    result.certificate = FieldText(output.certificate);
  }
  return result;
}

SignatureResult IdentityClient::Signature(const std::string& text) {
  SignatureInput input{static_cast<std::int32_t>(text.size()), text.data()};
  char* block = nullptr;
  SignatureOutput output{};
  output.signed_data = &block;
  Run(CMD_LOGIN, kCmdSignature, &input, &output);
  const std::unique_ptr<char, void (*)(void*)> owned(block, FreeCommandBlock);
  SignatureResult result;
  CopyResult(output, &result);
  if (result.ok()) {
    result.signed_data = owned != nullptr ? std::string(owned.get()) : std::string();
    result.signature = FieldText(output.signature);
  }
  return result;
}

IdentityResult IdentityClient::VerifySignature(const std::string& signed_data,
                                               const std::string& signature,
                                               const std::string& certificate) {
  VerifySignatureInput input{};
  input.signed_data = signed_data.c_str();
  CopyBytesField(input.signature, signature);
  CopyBytesField(input.certificate, certificate);
  PlainOutput output{};
  Run(CMD_LOGIN, kCmdVerifySignature, &input, &output);
  return ResultOf(output);
}

UserNamesResult IdentityClient::UserNames() {
  UserNamesResult result;
  GetUserCountOutput count{};
  Run(CMD_USER_MANAGE, kCmdGetUserCount, nullptr, &count);
  CopyResult(count, &result);
  if (!result.ok() || count.count <= 0) {
    return result;
  }
  std::vector<UserSummary> users(static_cast<std::size_t>(count.count));
  GetAllUserInput input{count.count};
  GetAllUserOutput all{};
  all.users = users.data();
  Run(CMD_USER_MANAGE, kCmdGetAllUser, &input, &all);
  CopyResult(all, &result);
  if (!result.ok()) {
    return result;
  }
  for (const UserSummary& user : users) {
    // Users deleted since the count leave their summaries unfilled.
    if (user.user_no[0] != '\0') {
      result.names.Add(FieldText(user.user_name));
    }
  }
  return result;
}

CurrentUserResult IdentityClient::CurrentUser() {
  GetCurrentUserOutput output{};
  Run(CMD_USER_MANAGE, kCmdGetCurrentUser, nullptr, &output);
  CurrentUserResult result;
  if (output.code != kResultOk) {
    result.code = kRefused;
    result.message = kNoUserInfo;
    return result;
  }
  result.user_name = FieldText(output.user.user_name);
  result.user_id = FieldText(output.user.user_id);
  return result;
}

IdentityResult IdentityClient::DeleteUser(const std::string& user_name) {
  DeleteUserInput input{};
  CopyTextField(input.user_name, user_name);
  PlainOutput output{};
  Run(CMD_USER_MANAGE, kCmdDeleteUser, &input, &output);
  return ResultOf(output);
}

IdentityResult IdentityClient::ChangePassword(const std::string& user_name,
                                              const plat::SecretBytes& old_password,
                                              const plat::SecretBytes& new_password) {
  SecretRecord<ChangePasswdInput> input;
  CopyTextField(input->user_name, user_name);
  CopySecretField(input->old_password, old_password);
  CopySecretField(input->new_password, new_password);
  PlainOutput output{};
  Run(CMD_USER_MANAGE, kCmdChangePasswd, input.get(), &output);
  return ResultOf(output);
}

IdentityResult IdentityClient::CertImport(const std::string& path, const std::string& user_name,
                                          const plat::SecretBytes& backup_password,
                                          const plat::SecretBytes& new_password) {
  if (path.size() >= kBackupPathBytes) {
    return Refused(kOpenFileFailed);
  }
  SecretRecord<CertImportInput> input;
  CopyBytesField(input->backup_path, path);
  CopyTextField(input->user_name, user_name);
  CopySecretField(input->backup_password, backup_password);
  CopySecretField(input->new_password, new_password);
  PlainOutput output{};
  Run(CMD_USER_MANAGE, kCmdCertImport, input.get(), &output);
  return ResultOf(output);
}

IdentityResult IdentityClient::CertExport(const std::string& path,
                                          const plat::SecretBytes& password) {
  if (path.size() >= kBackupPathBytes) {
    return Refused(kCreateFileFailed);
  }
  SecretRecord<CertExportInput> input;
  CopyBytesField(input->backup_path, path);
  CopySecretField(input->password, password);
  PlainOutput output{};
  Run(CMD_USER_MANAGE, kCmdCertExport, input.get(), &output);
  return ResultOf(output);
}

CertQueryResult IdentityClient::CertQuery() {
  CertQueryResult result;
  Run(CMD_USER_MANAGE, kCmdCertQuery, nullptr, &result.summary);
  CopyResult(result.summary, &result);
  return result;
}

}  // namespace vexa
