// Secrets typed into the dialogs go from the dialog's members into the command records and are
// wiped from the records as soon as the command has run.
#include "identity/dialogs/cert_admin_dialogs.h"

#include <vector>

#include "identity/command_records.h"
#include "identity/dialogs/cert_info_dialog.h"
#include "identity/dialogs/change_password_dialog.h"
#include "identity/dialogs/login_dialog.h"
#include "identity/dispatcher.h"
#include "identity/global_state.h"
#include "identity/record_fields.h"
#include "platform/base/secret_bytes.h"

namespace vexa {
namespace {

AdminResult Failure(int code, const std::string& message) { return AdminResult{code, message}; }

// The message is read only for a failure; on success it stays empty whatever the record's message
// field holds.
AdminResult FromOutput(const PlainOutput& output) {
  AdminResult result;
  result.code = output.code;
  if (output.code != kResultOk) {
    result.message = FieldText(output.message);
  }
  return result;
}

// With no global var yet, the user counts as logged out instead of dereferencing null.
bool IsLoggedIn() {
  GlobalVar* global = TheGlobalState().GetGlobalVar();
  return global != nullptr && global->IsLoggedIn();
}

}  // namespace

// The names come from two commands: the count, then every summary into a buffer of that size.
// Names is emptied first, so any failure leaves it empty.
AdminResult GetUserNames(StringList* names) {
  *names = StringList();
  try {
    GetUserCountOutput count{};
    DispatchCommand(CMD_USER_MANAGE, kCmdGetUserCount, nullptr, &count);
    if (count.code != kResultOk) {
      return Failure(count.code, FieldText(count.message));
    }
    // A count of zero or below means no users: success with an empty list, and the second command
    // is not sent.
    if (count.count <= 0) {
      return AdminResult{};
    }
    // The output record only points at this vector, which must hold count summaries; the input
    // passes the same count so the command knows how many slots there are.
    std::vector<UserSummary> users(static_cast<std::size_t>(count.count));
    GetAllUserInput input{count.count};
    GetAllUserOutput all{};
    all.users = users.data();
    DispatchCommand(CMD_USER_MANAGE, kCmdGetAllUser, &input, &all);
    if (all.code != kResultOk) {
      return Failure(all.code, FieldText(all.message));
    }
    for (const UserSummary& user : users) {
      // Users deleted since the count leave their summaries unfilled.
      if (user.user_no[0] != '\0') {
        names->Add(FieldText(user.user_name));
      }
    }
    return AdminResult{};
  } catch (...) {
    // Only an allocation can throw here; the dispatcher catches everything else.
    *names = StringList();
    return Failure(kResultUnexpectedException, kUnexpectedExceptionMessage);
  }
}

AdminResult AdminLogin(const std::string& proposed_name) {
  try {
    StringList names;
    // The list is fetched first, so a failure to list ends the login before any dialog opens.
    AdminResult listed = GetUserNames(&names);
    if (listed.code != kResultOk) {
      return listed;
    }
    CLoginDlg dialog(nullptr);
    dialog.SetUsers(proposed_name, names);
    if (dialog.DoModal() != plat::IDOK) {
      // Cancel is its own code with no message, distinct from a failed login.
      return AdminResult{kResultCancelled, std::nullopt};
    }
    LoginInput input{};
    CopyTextField(input.user_name, dialog.user_name());
    CopySecretField(input.password, dialog.password());
    PlainOutput output{};
    DispatchCommand(CMD_LOGIN, kCmdLogin, &input, &output);
    // The input record held the typed password; it is wiped once the command has run, before the
    // result is read.
    plat::SecureWipe(&input, sizeof(input));
    return FromOutput(output);
  } catch (...) {
    return Failure(kResultUnexpectedException, kUnexpectedExceptionMessage);
  }
}

AdminResult AdminChangePasswd() {
  try {
    // The login is checked before the dialog, so a logged-out user is never asked for passwords.
    if (!IsLoggedIn()) {
      return Failure(-1, kNotLoggedInText);
    }
    CChangePwdDlg dialog(nullptr);
    if (dialog.DoModal() != plat::IDOK) {
      return AdminResult{kResultCancelled, std::nullopt};
    }
    std::string user_name;
    std::string message;
    // The name is the current login's, not typed into the dialog; a failure to get it ends with
    // code -1 and its message.
    if (GetCurrentUserName(&user_name, &message) != 0) {
      return Failure(-1, message);
    }
    ChangePasswdInput input{};
    CopyTextField(input.user_name, user_name);
    CopySecretField(input.old_password, dialog.old_password());
    CopySecretField(input.new_password, dialog.new_password());
    PlainOutput output{};
    DispatchCommand(CMD_USER_MANAGE, kCmdChangePasswd, &input, &output);
    plat::SecureWipe(&input, sizeof(input));
    return FromOutput(output);
  } catch (...) {
    return Failure(kResultUnexpectedException, kUnexpectedExceptionMessage);
  }
}

AdminResult AdminCertQuery() {
  try {
    if (!IsLoggedIn()) {
      return Failure(-1, kNotLoggedInText);
    }
    CCertInfoDlg dialog(nullptr);
    (void)dialog.DoModal();
    return AdminResult{};
  } catch (...) {
    return Failure(kResultUnexpectedException, kUnexpectedExceptionMessage);
  }
}

}  // namespace vexa
