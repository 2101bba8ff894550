// The typed client of the identity service: one call per operation that the identity control,
// its dialogs and wizards (and later the hub and the page-channel control) need, each filling the
// dispatcher's records, running the command and handing back typed results. Secrets come in as
// SecretBytes and every record that held one is wiped before the call returns.
#pragma once

#include <string>

#include "foundation/string_list.h"
#include "identity/core/command_records.h"
#include "identity/store/cert_summary.h"
#include "platform/base/secret_bytes.h"

namespace vexa {

class GlobalState;

// What a call answered: the command's code, and its text when the code is not kResultOk (empty
// on success; Initialize and Uninitialize always give theirs).
struct IdentityResult {
  int code = kResultOk;
  std::string message;
  bool ok() const { return code == kResultOk; }
};

struct CurrentUserResult : IdentityResult {
  std::string user_name;
  std::string user_id;
};

struct UserNamesResult : IdentityResult {
  StringList names;  // in store order
};

struct CertQueryResult : IdentityResult {
  CERTSUMMARY summary{};  // as the command filled it
};

// The login token: Base64 signed data ("****************~" + USERID + time stamp), signature and
// certificate.
struct LoginTokenResult : IdentityResult {
  std::string signed_data;
  std::string signature;
  std::string certificate;
};

struct SignatureResult : IdentityResult {
  std::string signed_data;  // Base64
  std::string signature;    // Base64
};

// A handle on a state; cheap to make, holds nothing of its own. Not thread-safe, like the state.
// The calls throw only what an allocation throws (the dispatcher catches the commands'
// exceptions); boundaries run them inside GuardCall (store/call_guard.h).
class IdentityClient {
 public:
  // On the process's identity service (IdentityService()).
  IdentityClient();
  // On another state, which must outlive the client (tests and benchmarks own theirs).
  explicit IdentityClient(GlobalState& state);

  // VEXAInitialize and VEXAUninitialize: the cores' codes (global_state.h) and texts, the text
  // cut to kInitMessageBytes - 1 bytes at a GBK character boundary, as the control hands it on.
  IdentityResult Initialize();
  IdentityResult Uninitialize();

  // Whether a user is logged in; false without state.
  bool IsLoggedIn();

  // (2,33): the name cut to its field at a GBK boundary, the password to exactly 16 bytes.
  IdentityResult Login(const std::string& user_name, const plat::SecretBytes& password);
  // (2,34).
  IdentityResult Logout();
  // (2,36) for user_name, with the control's prefix of sixteen "*".
  LoginTokenResult CreateLoginUserInfo(const std::string& user_name);
  // (2,37) over text (GBK, every byte signed); the command's block is freed here.
  SignatureResult Signature(const std::string& text);

  // (2,38): whether certificate (Base64) signed signed_data with signature (Base64), as
  // VerifySignedData (verify_signature.h) answers; the signature and certificate are cut to their
  // fields. Needs no initialised state.
  IdentityResult VerifySignature(const std::string& signed_data, const std::string& signature,
                                 const std::string& certificate);

  // (1,4) then (1,5): the USERNAME of every local user. A failing count or list gives that
  // command's code and message, and no names.
  UserNamesResult UserNames();
  // (1,2): the current user's name and identifier. Any failure (no state, no live current user)
  // is -1 "用户信息获取失败".
  CurrentUserResult CurrentUser();
  // (1,1).
  IdentityResult DeleteUser(const std::string& user_name);
  // (1,6): user_name's password from old_password to new_password (each cut to 16 bytes).
  IdentityResult ChangePassword(const std::string& user_name, const plat::SecretBytes& old_password,
                                const plat::SecretBytes& new_password);
  // (1,7): restores user_name from the backup file at path. A path that does not fit the
  // record's field (259 bytes) is refused with -1 "打开文件出错,请检查文件路径" and nothing runs:
  // a shortened path would name another file.
  IdentityResult CertImport(const std::string& path, const std::string& user_name,
                            const plat::SecretBytes& backup_password,
                            const plat::SecretBytes& new_password);
  // (1,8): writes the current user's backup to path; a path that does not fit is refused with
  // -1 "创建文件出错,请检查文件路径".
  IdentityResult CertExport(const std::string& path, const plat::SecretBytes& password);
  // (1,9): the current user's certificate summary.
  CertQueryResult CertQuery();

 private:
  void Run(std::int32_t type, std::int32_t id, void* input, void* output);

  GlobalState& m_state;
};

}  // namespace vexa
