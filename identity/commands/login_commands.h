// The commands of type CMD_LOGIN: logging a local user in and out, the signed login token a
// portal page sends to its server, signing a page's text and handing out the logged-in user's
// public key. The dispatcher makes the common checks and turns exceptions into codes; the
// bodies here work on the global state they were built for.
#pragma once

#include <cstdint>
#include <memory>

#include "identity/core/command_records.h"
#include "identity/core/command_set.h"
#include "identity/core/global_var.h"

namespace vexa {

// The login session is tied to a user number: a failed login of another user, and deleting the
// logged-in user, end it; the signing commands run only while the current user is the logged-in
// one, so a session never signs with one user's key under another user's name.
class LoginCommands : public CommandSet {
 public:
  // state outlives the object.
  explicit LoginCommands(GlobalVar& state);
  ~LoginCommands() override = default;

  // Dispatches ids 33, 34, 36, 37 and 39; any other id does nothing.
  void Run(std::int32_t id, void* input, void* output) override;

  // (2,33) Proves the password and installs the user's certificate and key. Codes: 0; 1
  // "用户名或密码错。" no live user of that name; 5 "用户软证书不存在。" no software certificate;
  // 2 "用户名或密码错。" wrong password; 3 "无法设置当前用户。"; 4 "当前用户没有有效证书。" (the
  // current user is then cleared). The user key and the logged-in user are set only once the key
  // is installed; a failure of the logged-in user's own login changes nothing, a failure of
  // another user's login (code 4 of any user included) logs out.
  void Login(const LoginInput& input, PlainOutput* output);
  // (2,34) No current user, not logged in, and the environment's user key, private key and
  // certificate wiped. Code 0.
  void Logout(PlainOutput* output);
  // (2,36) The login token for the named user, who must be the logged-in and current user
  // (-92 "请先登录" otherwise): Base64 of prefix "~" USERID and the time stamp, of its signature
  // and of the user's certificate. 1 "无此用户。" when no live user has the name; -111
  // "签名失败" when no signature can be made.
  void CreateLoginUserInfo(const CreateLoginUserInfoInput& input,
                           CreateLoginUserInfoOutput* output);
  // (2,37) Signs text_length bytes at text with the server clock's time stamp; the Base64 signed
  // data goes to a block from AllocateCommandBlock whose address is stored through
  // output->signed_data (when not null), which the caller frees. -92 "请先登录" when the current
  // user is not the logged-in one; -111 "签名失败" for a negative length, a null text with a
  // length, a text shaped like a login token (sixteen "*" then "~"), or no signature.
  void Signature(const SignatureInput& input, SignatureOutput* output);
  // (2,39) Base64 of the current certificate's RSAPublicKey DER. 1 "没有当前用户。" when there is
  // no live current user; -92 "请先登录" when the current user is not the logged-in one; 2
  // "当前用户没有证书或证书无效。".
  void GetPublicKey(GetPublicKeyOutput* output);

 private:
  // True when a user is logged in and is the current user.
  bool CurrentUserIsLoggedIn();
  // Ends the login session when it belongs to a user other than user_no.
  void LogOutUnless(const std::string& user_no);

  GlobalVar& m_state;
};

// The maker the global state builds LoginCommands with.
std::unique_ptr<CommandSet> MakeLoginCommands(GlobalVar& state);

// (2,35) Frees a block handed out by a command (FreeCommandBlock); null does nothing. The
// output is not touched.
void FreeBufferCommand(void* block, void* output);

}  // namespace vexa
