// The change-password dialog: the old password, the new one and its confirmation. It closes
// with IDOK only when the new password was typed the same twice and is at least 6 bytes long;
// the old password is checked by the command that the caller runs next.
#pragma once

#include <cstddef>

#include "platform/base/secret_bytes.h"
#include "platform/ui/dialog.h"

namespace vexa {

constexpr int kChangePasswordMaxBytes = 16;
// Counted in bytes, as every length check of the dialogs is: three Chinese characters pass.
constexpr std::size_t kNewPasswordMinBytes = 6;

class CChangePwdDlg : public plat::Dialog {
 public:
  explicit CChangePwdDlg(plat::Window* parent = nullptr);

  // After DoModal answered IDOK.
  const plat::SecretBytes& old_password() const { return m_old_password; }
  const plat::SecretBytes& new_password() const { return m_new_password; }

 protected:
  void DoDataExchange(plat::DataExchange& dx) override;
  // The change button runs the check.
  plat::BOOL OnCommand(int id, plat::UINT code) override;
  // OK (Enter, or an IDOK sent by anyone) runs the same check, so an unconfirmed or short
  // password can never close the dialog as accepted.
  void OnOK() override;

 private:
  // Closes with IDOK, or shows why not ("两次输入的密码不同，请确认后再输入",
  // "请设定密码长度至少6位") with the focus on the new password, keeping every text.
  void CheckAndClose();

  plat::SecretBytes m_old_password;
  plat::SecretBytes m_new_password;
  plat::SecretBytes m_confirm_password;
};

}  // namespace vexa
