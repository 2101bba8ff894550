#include "identity/commands/user_import.h"

#include "foundation/message_boxes.h"
#include "foundation/write_log.h"
#include "identity/store/cert_user_info.h"
#include "identity/store/user_store.h"
#include "platform/base/win_types.h"

namespace vexa {
namespace {

// The live user other than user_no whose field key_name equals the record's; "" when none.
std::string OtherHolder(User& users, const char* key_name, const UserRecord& record,
                        const std::string& user_no) {
  ScopedUserRecord found;
  *found = record;
  if (!users.Get(key_name, found.get())) {
    return std::string();
  }
  const std::string holder = UserNoText(*found);
  return holder == user_no ? std::string() : holder;
}

}  // namespace

UserImport::UserImport(GlobalVar& state) : m_state(state) {}

void UserImport::Restore(const std::string& previous_user_no) {
  (void)m_state.Users().SetUser(previous_user_no);
}

bool UserImport::FindUserToReplace(const UserRecord& record, const std::string& previous_user_no,
                                   std::string* replaced_no) {
  replaced_no->clear();
  User& users = m_state.Users();
  ScopedUserRecord existing;
  *existing = record;
  bool found = !UserIdText(record).empty() && users.Get("USERID", existing.get());
  if (!found && !UserNameText(record).empty()) {
    *existing = record;
    found = users.Get("USERNAME", existing.get());
  }
  if (!found) {
    return true;
  }
  const std::string existing_no = UserNoText(*existing);
  // The store refuses a second user with the same name or identifier, so a record that shares
  // the one with the user found and the other with someone else could never be added: refuse it
  // before anything is written.
  if (!OtherHolder(users, "USERNAME", record, existing_no).empty() ||
      !OtherHolder(users, "USERID", record, existing_no).empty()) {
    return false;
  }
  if (!users.SetUser(existing_no)) {
    Restore(previous_user_no);
    return false;
  }
  if (existing->SOFTCERTVALIDFLAG == kSoftCertValid && users.Cert().IsValid() &&
      MessageBoxYesNo("你已有证书，需要覆盖吗？", "提示") != plat::IDYES) {
    Restore(previous_user_no);
    return false;
  }
  *replaced_no = existing_no;
  return true;
}

bool UserImport::AddUser(UserRecord* record, const plat::SecretBytes& password) {
  User& users = m_state.Users();
  const plat::SecretBytes password_text = PasswordText(password);
  if (password_text.empty()) {
    return false;
  }
  const std::string previous_user_no = users.GetCurrentUserNo();
  std::string replaced_no;
  if (!FindUserToReplace(*record, previous_user_no, &replaced_no)) {
    return false;
  }
  (void)users.SetUser(std::string());

  // The number the store is about to give (nothing is written between here and the write), as
  // it would be once the replaced user is purged: the check value and the key's protection are
  // bound to it.
  const std::string user_no = users.GerNewUserNo(replaced_no);
  if (user_no.empty()) {
    WriteLog("[AddUser] g_GlobalVar->m_pUser->Add error");
    Restore(previous_user_no);
    return false;
  }
  const PasswordKeys keys = users.Passwords().DeriveKeys(user_no, password_text);
  const plat::SecretBytes plain_key = PrivateKeyBytes(*record);
  if (!SetUserNoHash(record, MakeUserNoHash(keys)) ||
      !SetPrivateKey(record,
                     WrapPrivateKey(keys.user_key, users.Passwords().StoreKey(), plain_key))) {
    WriteLog("[AddUser] g_GlobalVar->m_pUser->Add error");
    Restore(previous_user_no);
    return false;
  }
  SetUserNo(record, user_no);
  m_last_add_replaced = false;
  const bool written =
      replaced_no.empty() ? users.Add(record) : users.Replace(replaced_no, record);
  m_last_add_replaced = written && !replaced_no.empty();
  if (!written) {
    WriteLog("[AddUser] g_GlobalVar->m_pUser->Add error");
    // Nothing was stored under the number: the caller must not delete anyone by it.
    ClearUserRecord(record);
    Restore(previous_user_no);
    return false;
  }
  // A replacement has already dropped the old user: a failure from here on keeps the new one,
  // which is whole, rather than let the caller delete it too.
  const auto fail_after_write = [&](const char* line) {
    WriteLog(line);
    if (!replaced_no.empty()) {
      ClearUserRecord(record);
    }
    return false;
  };
  if (UserNoText(*record) != user_no) {
    return fail_after_write("[AddUser] g_GlobalVar->m_pUser->Add error");
  }
  if (!users.Get("USERNAME", record)) {
    return fail_after_write("[AddUser] g_GlobalVar->m_pUser->Get USERNAME error");
  }
  if (!users.SetUser(user_no)) {
    return fail_after_write("[AddUser] g_GlobalVar->m_pUser->SetUser error");
  }
  // The environment holds one user's key under one user key: a session of another user cannot
  // go on once the user key is the new user's.
  if (m_state.IsLoggedIn() && users.GetLoggedInUserNo() != user_no) {
    m_state.SetLoggedOut();
  }
  m_state.Pse().m_strUserKey = keys.user_key;
  return true;
}

bool UserImport::GetCertUserInfo(const CertObject& cert, std::string* user_id,
                                 std::string* user_name, std::string* second_part,
                                 std::string* third_part) {
  CertUserInfo info;
  if (!ReadCertUserInfo(cert, &info)) {
    return false;
  }
  *user_id = info.user_id;
  *user_name = info.user_name;
  *second_part = info.second_part;
  *third_part = info.third_part;
  return true;
}

}  // namespace vexa
