/*
 * Implements the user-management command set over the user store held in the shared GlobalVar. Run
 * casts the untyped input and output pointers to each command's record by id and hands them to one
 * method, which reports through the output record's code and message. Failures go through Fail,
 * which writes a numeric code and text; success sets only code to kResultOk. Store calls such as
 * Delete and SetUser change which user is current, so several commands read the current user
 * number first and set it again afterwards. CertImport reads the backup file, checks it, builds a
 * record, adds it through the owned UserImport and hands the certificate and key to the Pse
 * environment, undoing the add when a later step fails.
 */
#include "identity/commands/user_manage.h"

#include <cstring>
#include <string>

#include "foundation/write_log.h"
#include "identity/core/record_fields.h"
#include "identity/store/cert_backup_check.h"
#include "identity/store/cert_validity.h"
#include "identity/store/user_store.h"
#include "platform/ui/beep.h"

namespace vexa {
namespace {

// Fixed failure texts; each command writes them with Fail together with its own code.
constexpr char kBadParameters[] = "传入参数出错。";
constexpr char kSetCurrentUserFailed[] = "设置当前用户出错。";
constexpr char kNoUsers[] = "没有用户或其他未知错误。";
constexpr char kAddUserFailed[] = "增加用户出错";

// The capacity passed is the size of the record's own message array, so one helper serves
// PlainOutput, GetCurrentUserOutput and the other outputs whatever their message length.
template <typename Output>
void Fail(Output* output, std::int32_t code, const std::string& message) {
  SetOutputResult(output, sizeof(output->message), code, message);
}

// The whole summary is zeroed first, so bytes past each copied field are defined; user_no is
// copied as bytes, the id and name as text, and cert_valid becomes exactly 0 or 1.
void FillSummary(const UserRecord& record, bool cert_valid, UserSummary* summary) {
  std::memset(summary, 0, sizeof(*summary));
  CopyBytesField(summary->user_no, UserNoText(record));
  CopyTextField(summary->user_id, UserIdText(record));
  CopyTextField(summary->user_name, UserNameText(record));
  summary->cert_valid = cert_valid ? 1 : 0;
}

}  // namespace

// The UserImport is built on the same state, so users it adds land in the store the other commands
// read.
UserManage::UserManage(GlobalVar& state)
    : m_state(state), m_import(std::make_unique<UserImport>(state)) {}

UserManage::~UserManage() = default;

// Each id casts input and output to a fixed record type with no check, so the caller must pass
// records of the matching type; input is not read for GetCurrentUser, GetUserCount and CertQuery,
// and an unknown id leaves output untouched.
void UserManage::Run(std::int32_t id, void* input, void* output) {
  switch (id) {
    case kCmdDeleteUser:
      DeleteUser(*static_cast<const DeleteUserInput*>(input), static_cast<PlainOutput*>(output));
      break;
    case kCmdGetCurrentUser:
      GetCurrentUser(static_cast<GetCurrentUserOutput*>(output));
      break;
    case kCmdSetCurrentUser:
      SetCurrentUser(*static_cast<const SetCurrentUserInput*>(input),
                     static_cast<PlainOutput*>(output));
      break;
    case kCmdGetUserCount:
      GetUserCount(static_cast<GetUserCountOutput*>(output));
      break;
    case kCmdGetAllUser:
      GetAllUser(*static_cast<const GetAllUserInput*>(input),
                 static_cast<GetAllUserOutput*>(output));
      break;
    case kCmdChangePasswd:
      ChangePasswd(*static_cast<const ChangePasswdInput*>(input),
                   static_cast<PlainOutput*>(output));
      break;
    case kCmdCertImport:
      CertImport(*static_cast<const CertImportInput*>(input), static_cast<PlainOutput*>(output));
      break;
    case kCmdCertExport:
      CertExport(*static_cast<const CertExportInput*>(input), static_cast<PlainOutput*>(output));
      break;
    case kCmdCertQuery:
      CertQuery(static_cast<CERTSUMMARY*>(output));
      break;
    default:
      break;
  }
}

void UserManage::DeleteUser(const DeleteUserInput& input, PlainOutput* output) {
  User& users = m_state.Users();
  ScopedUserRecord record;
  SetUserName(record.get(), FieldText(input.user_name));
  // The lookup by name yields the user number, which is what Delete takes.
  if (!users.Get("USERNAME", record.get())) {
    Fail(output, 1, "用户不存在。");
    return;
  }
  // Captured before Delete, which can leave the store with no current user.
  const std::string previous_user_no = users.GetCurrentUserNo();
  const std::string user_no = UserNoText(*record);
  // After a failed delete the previous current user is set again, in case the attempt changed it,
  // and code 2 is reported.
  if (!users.Delete(user_no, DeleteMode::Purge)) {
    WriteLog("[UserManage DeleteUser]g_GlobalVar->m_pUser->Delete error");
    (void)users.SetUser(previous_user_no);
    Fail(output, 2, "删除不成功。");
    return;
  }
  // The store leaves no current user; a caller that deleted someone else keeps its own.
  if (previous_user_no != user_no) {
    (void)users.SetUser(previous_user_no);
  }
  output->code = kResultOk;
}

void UserManage::GetCurrentUser(GetCurrentUserOutput* output) {
  User& users = m_state.Users();
  ScopedUserRecord record;
  if (!users.GetCurrentUser(record.get())) {
    Fail(output, 1, "没有当前用户。");
    return;
  }
  // The flag here comes from the store's Cert object for the current user, not from the record's
  // stored flag as in GetAllUser.
  FillSummary(*record, users.Cert().IsValid(), &output->user);
  output->code = kResultOk;
}

void UserManage::SetCurrentUser(const SetCurrentUserInput& input, PlainOutput* output) {
  User& users = m_state.Users();
  const std::string user_no = FieldText(input.user_no);
  const std::string user_name = FieldText(input.user_name);
  const std::string user_id = FieldText(input.user_id);
  // A non-empty user number is used as given, with no lookup; only when it is empty is the record
  // fetched by name, or by id when the name is empty too. Example: user_no "", user_name "",
  // user_id "X" looks up by USERID.
  std::string target = user_no;
  if (target.empty()) {
    ScopedUserRecord record;
    const char* key_name = nullptr;
    if (!user_name.empty()) {
      SetUserName(record.get(), user_name);
      key_name = "USERNAME";
    } else if (!user_id.empty()) {
      SetUserId(record.get(), user_id);
      key_name = "USERID";
    } else {
      Fail(output, -1, kBadParameters);
      return;
    }
    // A lookup miss and a failed SetUser both give code 1 with the same message.
    if (!users.Get(key_name, record.get())) {
      WriteLog("[UserManage SetCurrentUser]g_GlobalVar->m_pUser->get error");
      Fail(output, 1, kSetCurrentUserFailed);
      return;
    }
    target = UserNoText(*record);
  }
  if (!users.SetUser(target)) {
    WriteLog("[UserManage SetCurrentUser]g_GlobalVar->m_pUser->SetUser error");
    Fail(output, 1, kSetCurrentUserFailed);
    return;
  }
  output->code = kResultOk;
}

void UserManage::GetUserCount(GetUserCountOutput* output) {
  // This command cannot fail: the code is always kResultOk.
  output->count = m_state.Users().GetRealCount();
  output->code = kResultOk;
}

void UserManage::GetAllUser(const GetAllUserInput& input, GetAllUserOutput* output) {
  // Capacity 0 is accepted and fills nothing; a negative capacity is refused before the conversion
  // to size_t below, where it would become a huge count.
  if (output->users == nullptr || input.capacity < 0) {
    Fail(output, -1, kBadParameters);
    return;
  }
  User& users = m_state.Users();
  // Each flag is the one the store would compute on making the user current; it is judged here
  // from the record itself, so the list costs one pass over the store rather than one per user,
  // and the current user is never changed. The records are visited one at a time, never all
  // held at once.
  const std::string today = ServerClockToday();
  const std::size_t capacity = static_cast<std::size_t>(input.capacity);
  std::size_t filled = 0;
  // The visitor asks the walk to stop once the array is full: with capacity 2 and five users,
  // entries 0 and 1 are filled and the third call returns false.
  const bool listed = users.VisitAllUsers([&](const UserRecord& record) {
    if (filled >= capacity) {
      return false;
    }
    // A user counts as valid only when its record carries kSoftCertValid and its DER certificate
    // is valid on today's server date; that date is read once, so every user is judged against the
    // same day.
    const bool cert_valid = record.SOFTCERTVALIDFLAG == kSoftCertValid &&
                            CertDerValidOnDay(CertBytes(record), today);
    FillSummary(record, cert_valid, &output->users[filled]);
    ++filled;
    return true;
  });
  // On failure, entries already written stay in the caller's array, but the code is 1.
  if (!listed) {
    WriteLog("[UserManage SetCurrentUser]g_GlobalVar->m_pUser->GetAllUser error");
    Fail(output, 1, kNoUsers);
    return;
  }
  output->code = kResultOk;
}

void UserManage::ChangePasswd(const ChangePasswdInput& input, PlainOutput* output) {
  User& users = m_state.Users();
  ScopedUserRecord record;
  SetUserName(record.get(), FieldText(input.user_name));
  if (!users.Get("USERNAME", record.get())) {
    Fail(output, 1, "无此用户");
    return;
  }
  // The target is made current before ModifyUserPwd runs, and the && skips ModifyUserPwd when
  // SetUser fails.
  const std::string previous_user_no = users.GetCurrentUserNo();
  const std::string user_no = UserNoText(*record);
  std::string message;
  const bool changed = users.SetUser(user_no) &&
                       users.Passwords().ModifyUserPwd(user_no, FieldSecret(input.old_password),
                                                       FieldSecret(input.new_password), &message);
  // The previous user is restored whether or not the change succeeded; with no previous user the
  // target stays current, and when the target already was current nothing is reset.
  if (!previous_user_no.empty() && previous_user_no != user_no) {
    (void)users.SetUser(previous_user_no);
  }
  if (!changed) {
    Fail(output, 1, "旧密码错误或其他原因,修改不成功。");
    return;
  }
  output->code = kResultOk;
}

void UserManage::CertImport(const CertImportInput& input, PlainOutput* output) {
  // The tone that announces a restore, before any check.
  plat::Beep(500, 500);
  std::string content;
  std::string message;
  // A nonzero code from reading the file is passed to the caller unchanged, together with its
  // message.
  int code = ReadCertBackupFile(FieldText(input.backup_path), &content, &message);
  if (code != 0) {
    Fail(output, code, message);
    return;
  }
  // The check uses the Pse environment and the server date; its nonzero codes also pass through
  // unchanged.
  CertBackupContent backup;
  code = CheckCertBackup(content, FieldSecret(input.backup_password), FieldText(input.user_name),
                         m_state.Pse(), ServerClockToday(), &backup, &message);
  if (code != 0) {
    Fail(output, code, message);
    return;
  }

  // The record is built only from the checked backup, then marked kSoftCertValid, which GetAllUser
  // requires for its flag, and live.
  ScopedUserRecord record;
  SetUserId(record.get(), backup.user.user_id);
  SetUserName(record.get(), backup.user.user_name);
  // SetCert or SetPrivateKey refusing the data gives -4 before anything is written to the store.
  if (!SetCert(record.get(), backup.cert_der) || !SetPrivateKey(record.get(), backup.key_der)) {
    Fail(output, -4, kAddUserFailed);
    return;
  }
  record->SOFTCERTVALIDFLAG = kSoftCertValid;
  record->FLAG = kRecordLive;

  User& users = m_state.Users();
  // undo_add purges by whatever number the record holds when it runs, and only when IsValidUserNo
  // accepts it, so a record without a number deletes nothing.
  const auto undo_add = [&]() {
    const std::string added = UserNoText(*record);
    if (IsValidUserNo(added)) {
      (void)users.Delete(added, DeleteMode::Purge);
    }
  };
  // The undo also runs when AddUser fails, as far as the record shows a valid number.
  if (!m_import->AddUser(record.get(), FieldSecret(input.new_password))) {
    undo_add();
    WriteLog("[CertImport]AddUser error");
    Fail(output, -4, kAddUserFailed);
    return;
  }
  // The environment gets the certificate and a revealed copy of the key read back from the stored
  // record; if that throws, the new user is removed unless the add replaced an existing one, and
  // the exception goes on to the dispatcher.
  try {
    m_state.Pse().SetUserCertAndKey(backup.cert_der, plat::RevealCopy(PrivateKeyBytes(*record)));
  } catch (...) {
    // A user written in place of another stays: deleting it would lose both.
    if (!m_import->last_add_replaced()) {
      undo_add();
    }
    throw;
  }
  output->code = kResultOk;
}

void UserManage::CertExport(const CertExportInput& input, PlainOutput* output) {
  std::string message;
  // The path and password go to ExportPkcs12 on the store's password module; any code other than
  // kResultOk is passed on with its message.
  const int code = m_state.Users().Passwords().ExportPkcs12(
      FieldText(input.backup_path), FieldSecret(input.password), &message);
  if (code != kResultOk) {
    Fail(output, code, message);
    return;
  }
  output->code = kResultOk;
}

// Query's own result is discarded and no code is set: the caller gets only what Query wrote into
// the CERTSUMMARY.
void UserManage::CertQuery(CERTSUMMARY* output) {
  User& users = m_state.Users();
  (void)users.Cert().Query(users.CurrentRecord(), output);
}

// Returned as the CommandSet base, so the dispatcher only sees Run.
std::unique_ptr<CommandSet> MakeUserManage(GlobalVar& state) {
  return std::make_unique<UserManage>(state);
}

}  // namespace vexa
