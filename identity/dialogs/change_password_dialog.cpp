// The new password is compared in constant time and measured in bytes; the old one is left to
// the password-change command, which proves it against the store.
#include "identity/dialogs/change_password_dialog.h"

#include "identity/dialogs/dialog_ids.h"
#include "identity/dialogs/identity_resources.h"
#include "platform/ui/message_box.h"

namespace vexa {
namespace {

// Lengths are compared first, so ConstantTimeEqual only runs over a.size() bytes that both buffers
// are known to hold; secrets of unequal length answer false at once.
bool SameSecret(const plat::SecretBytes& a, const plat::SecretBytes& b) {
  return a.size() == b.size() && plat::ConstantTimeEqual(a.data(), b.data(), a.size());
}

}  // namespace

CChangePwdDlg::CChangePwdDlg(plat::Window* parent)
    : plat::Dialog(IdentityResources(), kChangePasswordDialogId, parent) {}

// Each field is capped at kChangePasswordMaxBytes (16) as it is read, so the check works on the
// cut texts: in the test, "Abcdefgh12345678XY" and "Abcdefgh12345678Z" both become
// "Abcdefgh12345678" and count as the same.
void CChangePwdDlg::DoDataExchange(plat::DataExchange& dx) {
  plat::Dialog::DoDataExchange(dx);
  plat::DDX_Text(dx, kOldPasswordEdit, m_old_password);
  plat::DDV_MaxChars(dx, m_old_password, kChangePasswordMaxBytes);
  plat::DDX_Text(dx, kNewPasswordEdit, m_new_password);
  plat::DDV_MaxChars(dx, m_new_password, kChangePasswordMaxBytes);
  plat::DDX_Text(dx, kConfirmPasswordEdit, m_confirm_password);
  plat::DDV_MaxChars(dx, m_confirm_password, kChangePasswordMaxBytes);
}

plat::BOOL CChangePwdDlg::OnCommand(int id, plat::UINT code) {
  if (id == kChangePasswordButton && code == plat::BN_CLICKED) {
    CheckAndClose();
    return plat::kTrue;
  }
  return plat::Dialog::OnCommand(id, code);
}

void CChangePwdDlg::OnOK() { CheckAndClose(); }

void CChangePwdDlg::CheckAndClose() {
  // A failed exchange leaves the dialog open with no message of this method's own.
  if (!UpdateData(plat::kTrue)) {
    return;
  }
  const char* problem = nullptr;
  // Sameness is checked before length. Mismatched short passwords such as "abcde" and "abcdf"
  // report the mismatch. Two empty texts pass sameness and then fail length, since 0 < 6.
  if (!SameSecret(m_new_password, m_confirm_password)) {
    problem = "两次输入的密码不同，请确认后再输入";
  } else if (m_new_password.size() < kNewPasswordMinBytes) {
    problem = "请设定密码长度至少6位";
  }
  if (problem == nullptr) {
    EndDialog(plat::IDOK);
    return;
  }
  GotoDlgCtrl(GetDlgItem(kNewPasswordEdit));
  plat::MessageBoxA(hwnd(), problem, "更改登录密码", plat::MB_OK | plat::MB_ICONWARNING);
}

}  // namespace vexa
