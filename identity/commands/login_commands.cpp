/*
 * Runs the CMD_LOGIN commands against the shared GlobalVar. Run casts the untyped input and output
 * to each command's record type. Login proves the password and installs the user's certificate and
 * key in the PSE before it marks the session. The signing commands first check, through
 * CurrentUserIsLoggedIn, that the logged-in user is also the current one, then call SignWithTime
 * and write Base64 into fixed fields with PutBase64. Refusals go out as codes through
 * SetOutputResult, while signing and toolkit failures throw for the dispatcher.
 */
#include "identity/commands/login_commands.h"

#include <string>

#include "foundation/app_exception.h"
#include "foundation/base64.h"
#include "identity/commands/sign_with_time.h"
#include "identity/core/record_fields.h"
#include "identity/store/user_store.h"

namespace vexa {
namespace {

constexpr char kWrongNameOrPassword[] = "用户名或密码错。";

// Base64 of bytes into a record field. Every field is sized for the largest value this system
// makes; should one still not fit, the command fails rather than hand out a cut value.
template <std::size_t N>
void PutBase64(char (&field)[N], const std::string& bytes) {
  // A result of 0 or less means the text did not fit. That result is also expected for empty
  // bytes, so only non-empty bytes throw. For example, 30 bytes need 40 Base64 characters.
  if (Base64Encode(bytes.data(), static_cast<int>(bytes.size()), field, static_cast<int>(N)) <=
          0 &&
      !bytes.empty()) {
    throw CAppException("Base64 result does not fit its field");
  }
}

}  // namespace

LoginCommands::LoginCommands(GlobalVar& state) : m_state(state) {}

// Requires that input and output point at the records of id's command. Logout and GetPublicKey do
// not read input.
void LoginCommands::Run(std::int32_t id, void* input, void* output) {
  switch (id) {
    case kCmdLogin:
      Login(*static_cast<const LoginInput*>(input), static_cast<PlainOutput*>(output));
      break;
    case kCmdLogout:
      Logout(static_cast<PlainOutput*>(output));
      break;
    case kCmdCreateLoginUserInfo:
      CreateLoginUserInfo(*static_cast<const CreateLoginUserInfoInput*>(input),
                          static_cast<CreateLoginUserInfoOutput*>(output));
      break;
    case kCmdSignature:
      Signature(*static_cast<const SignatureInput*>(input),
                static_cast<SignatureOutput*>(output));
      break;
    case kCmdGetPublicKey:
      GetPublicKey(static_cast<GetPublicKeyOutput*>(output));
      break;
    default:
      break;
  }
}

bool LoginCommands::CurrentUserIsLoggedIn() {
  User& users = m_state.Users();
  // An empty logged-in number never counts, so two empty numbers cannot pass as a match.
  return m_state.IsLoggedIn() && !users.GetLoggedInUserNo().empty() &&
         users.GetLoggedInUserNo() == users.GetCurrentUserNo();
}

void LoginCommands::LogOutUnless(const std::string& user_no) {
  // A failed login by the user who already holds the session leaves it running. Passing "" ends
  // any session.
  if (m_state.IsLoggedIn() && m_state.Users().GetLoggedInUserNo() != user_no) {
    m_state.SetLoggedOut();
  }
}

void LoginCommands::Login(const LoginInput& input, PlainOutput* output) {
  User& users = m_state.Users();
  ScopedUserRecord record;
  SetUserName(record.get(), FieldText(input.user_name));
  // Get fills the record by the user name set just above. False means no live user has that name.
  if (!users.Get("USERNAME", record.get())) {
    LogOutUnless(std::string());
    SetOutputResult(output, sizeof(output->message), 1, kWrongNameOrPassword);
    return;
  }
  const std::string user_no = UserNoText(*record);
  if (record->SOFTCERTVALIDFLAG != kSoftCertValid) {
    LogOutUnless(user_no);
    SetOutputResult(output, sizeof(output->message), 5, "用户软证书不存在。");
    return;
  }
  PasswordKeys keys;
  // Besides proving the password, this fills keys. Their user_key is what later unwraps the stored
  // private key.
  if (!users.Passwords().ProvePassword(*record, FieldSecret(input.password), &keys)) {
    LogOutUnless(user_no);
    SetOutputResult(output, sizeof(output->message), 2, kWrongNameOrPassword);
    return;
  }
  // Makes user_no current, so the certificate judged below is this user's.
  if (!users.SetUser(user_no)) {
    LogOutUnless(user_no);
    SetOutputResult(output, sizeof(output->message), 3, "无法设置当前用户。");
    return;
  }
  // Validity is judged again: the user may have been current since before the certificate ran
  // out.
  if (!users.Cert().CheckDates()) {
    (void)users.SetUser(std::string());
    // Unlike the earlier failures, this one ends the session even when it belongs to this same
    // user.
    if (m_state.IsLoggedIn()) {
      m_state.SetLoggedOut();
    }
    SetOutputResult(output, sizeof(output->message), 4, "当前用户没有有效证书。");
    return;
  }
  PSE& pse = m_state.Pse();
  // The environment unwraps the stored key under the user key, so K1 goes in first; should the
  // install fail, the previous user key goes back beside the previous key, which the environment
  // kept.
  plat::SecretBytes previous_user_key = pse.m_strUserKey;
  pse.m_strUserKey = keys.user_key;
  try {
    pse.SetUserCertAndKey(CertBytes(*record), plat::RevealCopy(PrivateKeyBytes(*record)));
  } catch (...) {
    pse.m_strUserKey.swap(previous_user_key);
    LogOutUnless(user_no);
    throw;
  }
  // The session is bound to user_no only once the key is installed, so a throw above leaves it
  // unset.
  m_state.SetLoggedIn(user_no);
  output->code = kResultOk;
}

void LoginCommands::Logout(PlainOutput* output) {
  (void)m_state.Users().SetUser(std::string());
  // Ends the session in the store and wipes the environment's user key, key and certificate,
  // also when nobody was logged in (an import leaves its user's key there).
  m_state.SetLoggedOut();
  m_state.Pse().ClearUser();
  output->code = kResultOk;
}

void LoginCommands::CreateLoginUserInfo(const CreateLoginUserInfoInput& input,
                                        CreateLoginUserInfoOutput* output) {
  User& users = m_state.Users();
  ScopedUserRecord record;
  SetUserName(record.get(), FieldText(input.user_name));
  if (!users.Get("USERNAME", record.get())) {
    SetOutputResult(output, sizeof(output->message), 1, "无此用户。");
    return;
  }
  // The token carries the named user's identifier and certificate, so it must be signed with
  // that user's own key.
  if (!CurrentUserIsLoggedIn() || UserNoText(*record) != users.GetLoggedInUserNo()) {
    SetOutputResult(output, sizeof(output->message), kResultNotLoggedIn, kNotLoggedInMessage);
    return;
  }
  // For the prefix of sixteen "*" and the identifier "123456", the payload is
  // "****************~123456". SignWithTime then appends eight time bytes.
  const std::string payload =
      LoginTokenPayload(FieldText(input.token_prefix), UserIdText(*record));
  const SignedData token = SignWithTime(m_state.Pse(), payload, m_state.Clock().GetTimeMillis());
  // Each field throws rather than cut its value. On such a throw, output->code is never set to
  // kResultOk.
  PutBase64(output->signed_data, token.data);
  PutBase64(output->signature, token.signature);
  PutBase64(output->certificate, CertBytes(*record));
  output->code = kResultOk;
}

void LoginCommands::Signature(const SignatureInput& input, SignatureOutput* output) {
  if (!CurrentUserIsLoggedIn()) {
    SetOutputResult(output, sizeof(output->message), kResultNotLoggedIn, kNotLoggedInMessage);
    return;
  }
  // This comes before the cast below, where a negative length would turn into a huge size_t.
  if (input.text_length < 0 || (input.text == nullptr && input.text_length > 0)) {
    throw CAppException(kSignFailedMessage);
  }
  const std::size_t length = static_cast<std::size_t>(input.text_length);
  // The check goes by length, not by a NUL, so a page cannot get a login-token payload signed
  // through this command.
  if (HasLoginTokenShape(input.text, length)) {
    throw CAppException(kSignFailedMessage);
  }
  const std::int64_t milliseconds = m_state.Clock().GetTimeMillis();
  const SignedData signed_data =
      SignWithTime(m_state.Pse(), std::string(input.text != nullptr ? input.text : "", length),
                   milliseconds);
  PutBase64(output->signature, signed_data.signature);
  if (output->signed_data != nullptr) {
    // The size is the Base64 length rounded up to whole groups of four, plus one byte. For
    // example, 31 bytes of data give (31 + 2) / 3 * 4 + 1 = 45.
    const std::size_t block_bytes = (signed_data.data.size() + 2) / 3 * 4 + 1;
    char* block = AllocateCommandBlock(block_bytes);
    if (block == nullptr) {
      // Thrown as an ordinary allocation failure, for the dispatcher to turn into a code.
      throw std::bad_alloc();
    }
    Base64Encode(signed_data.data.data(), static_cast<int>(signed_data.data.size()), block,
                 static_cast<int>(block_bytes));
    *output->signed_data = block;
  }
  // The same milliseconds that were signed into the data.
  output->time_stamp = milliseconds;
  output->code = kResultOk;
}

void LoginCommands::GetPublicKey(GetPublicKeyOutput* output) {
  User& users = m_state.Users();
  ScopedUserRecord current;
  // A missing current user is reported before the login check, so this order decides which code
  // comes back when both fail.
  if (!users.GetCurrentUser(current.get())) {
    SetOutputResult(output, sizeof(output->message), 1, "没有当前用户。");
    return;
  }
  if (!CurrentUserIsLoggedIn()) {
    SetOutputResult(output, sizeof(output->message), kResultNotLoggedIn, kNotLoggedInMessage);
    return;
  }
  // An empty field is read as no public key.
  const std::string public_key = users.Cert().Cert().GetField("publicKey", "");
  if (!users.Cert().IsValid() || public_key.empty() || public_key == "\xff") {
    SetOutputResult(output, sizeof(output->message), 2, "当前用户没有证书或证书无效。");
    return;
  }
  PutBase64(output->public_key, public_key);
  output->code = kResultOk;
}

// The maker that IdentityCommandSets hands to the global state.
std::unique_ptr<CommandSet> MakeLoginCommands(GlobalVar& state) {
  return std::make_unique<LoginCommands>(state);
}

// Takes blocks from AllocateCommandBlock, such as the signed data of Signature.
void FreeBufferCommand(void* block, void* /*output*/) { FreeCommandBlock(block); }

}  // namespace vexa
