// The identity control's methods that open a dialog, as plain functions on the process's
// identity service (through the client): login through the login dialog, the password change and
// the certificate information. The control's COM methods put their results into nRet and sErrMsg
// and run them inside the boundary guard (call_guard.h).
#pragma once

#include <optional>
#include <string>

#include "identity/service/identity_client.h"

namespace vexa {

// The user cancelled a dialog.
constexpr int kResultCancelled = -99;
// The control's own check: a method that needs a logged-in user.
constexpr int kResultNotLoggedInByControl = -1;
constexpr char kNotLoggedInText[] = "用户尚未登录";

// What a method reports: nRet, and sErrMsg when message holds a value (an empty text counts:
// the caller's text is replaced); without one the caller's text stays as it was.
struct AdminResult {
  int code = 0;
  std::optional<std::string> message;
};

// A client call's result as the control reports it: the code, and the text when the code is not
// 0.
AdminResult ReportOf(const IdentityResult& result);

// The login dialog offers the local users and proposes proposed_name (GBK); Cancel gives -99
// and no message. OK runs the Login command with the chosen name (trimmed, at most 64 bytes)
// and password (at most 16 bytes): its code, and its message when the code is not 0. A failing
// user list gives its code and message, and no dialog opens.
AdminResult AdminLogin(const std::string& proposed_name);

// Needs a logged-in user (else -1 "用户尚未登录"). The change-password dialog; Cancel gives -99.
// OK runs ChangePasswd for the current user (none: -1 "用户信息获取失败") with the old and new
// passwords typed: its code, and its message when the code is not 0.
AdminResult AdminChangePasswd();

// Needs a logged-in user (else -1 "用户尚未登录"). Shows the certificate-information dialog,
// which queries the certificate itself; 0 whatever the dialog showed.
AdminResult AdminCertQuery();

}  // namespace vexa
