// Secrets typed into the dialogs go from the dialog's members to the client as SecretBytes; the
// client wipes the command records that held them.
#include "identity/control/cert_admin_operations.h"

#include "identity/dialogs/cert_info_dialog.h"
#include "identity/dialogs/change_password_dialog.h"
#include "identity/dialogs/login_dialog.h"

namespace vexa {
namespace {

// The same code and text the control uses for its own logged-in check.
AdminResult NotLoggedIn() { return AdminResult{kResultNotLoggedInByControl, kNotLoggedInText}; }

// Cancel carries no message, so the caller's sErrMsg stays as it was.
AdminResult Cancelled() { return AdminResult{kResultCancelled, std::nullopt}; }

}  // namespace

// When the code is 0 only the code is copied, and the message stays unset: code 0 with text "x"
// reports 0 and no text.
AdminResult ReportOf(const IdentityResult& result) {
  AdminResult report;
  report.code = result.code;
  if (!result.ok()) {
    report.message = result.message;
  }
  return report;
}

AdminResult AdminLogin(const std::string& proposed_name) {
  IdentityClient client;
  // The user list is fetched before the dialog; if that fails, the function returns without
  // opening it.
  const UserNamesResult listed = client.UserNames();
  if (!listed.ok()) {
    return ReportOf(listed);
  }
  CLoginDlg dialog(nullptr);
  dialog.SetUsers(proposed_name, listed.names);
  if (dialog.DoModal() != plat::IDOK) {
    return Cancelled();
  }
  return ReportOf(client.Login(dialog.user_name(), dialog.password()));
}

AdminResult AdminChangePasswd() {
  IdentityClient client;
  if (!client.IsLoggedIn()) {
    return NotLoggedIn();
  }
  CChangePwdDlg dialog(nullptr);
  if (dialog.DoModal() != plat::IDOK) {
    return Cancelled();
  }
  // The current user is looked up only after OK, so a cancel never queries it.
  const CurrentUserResult current = client.CurrentUser();
  if (!current.ok()) {
    return ReportOf(current);
  }
  return ReportOf(
      client.ChangePassword(current.user_name, dialog.old_password(), dialog.new_password()));
}

AdminResult AdminCertQuery() {
  if (!IdentityClient().IsLoggedIn()) {
    return NotLoggedIn();
  }
  // The dialog's result is ignored, and 0 is returned after it closes.
  CCertInfoDlg dialog(nullptr);
  (void)dialog.DoModal();
  return AdminResult{};
}

}  // namespace vexa
