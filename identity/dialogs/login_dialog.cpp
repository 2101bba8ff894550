// Names are limited to 64 bytes, the width of a stored user name, rather than 30 characters:
// the framework counts bytes, and longer Chinese names would otherwise never pass.
#include "identity/dialogs/login_dialog.h"

#include "identity/dialogs/bring_to_foreground.h"
#include "identity/dialogs/dialog_ids.h"
#include "identity/dialogs/identity_resources.h"
#include "platform/text/gbk.h"
#include "platform/ui/message_box.h"

namespace vexa {

CLoginDlg::CLoginDlg(plat::Window* parent)
    : plat::Dialog(IdentityResources(), kLoginDialogId, parent) {}

// The old list is replaced, not appended to. m_users and m_proposed_name are only read in
// OnInitDialog, so this call must come before DoModal.
void CLoginDlg::SetUsers(const std::string& proposed_name, const StringList& names) {
  m_users = StringList();
  for (int i = 0; i < names.GetCount(); ++i) {
    m_users.Add(names.GetAt(i));
  }
  m_proposed_name = proposed_name;
}

// The name is capped at 64 bytes and the password at 16. In the tests, 33 two-byte characters (66
// bytes) come back as 32, and 70 letters come back as 64.
void CLoginDlg::DoDataExchange(plat::DataExchange& dx) {
  plat::Dialog::DoDataExchange(dx);
  plat::DDX_Text(dx, kLoginNameCombo, m_name);
  plat::DDV_MaxChars(dx, m_name, kLoginNameMaxBytes);
  plat::DDX_Text(dx, kLoginPasswordEdit, m_password);
  plat::DDV_MaxChars(dx, m_password, kLoginPasswordMaxBytes);
  plat::DDX_Check(dx, kLoginShowNameCheck, m_show_my_name);
}

// It returns kFalse because it has already placed the focus itself; kTrue would let the framework
// move the focus to the first tab stop.
plat::BOOL CLoginDlg::OnInitDialog() {
  plat::Dialog::OnInitDialog();
  BringToForeground(hwnd());
  plat::ComboBoxControl* names = GetComboBox(kLoginNameCombo);
  for (int i = 0; i < m_users.GetCount(); ++i) {
    names->AddString(m_users.GetAt(i));
  }
  const std::string proposed = plat::GbkTrim(m_proposed_name);
  if (!proposed.empty()) {
    // Searching from -1 picks the first sorted entry that begins with the text, regardless of
    // case. If none does, the field stays empty, yet the focus still goes to the password.
    names->SelectString(-1, proposed);
    GotoDlgCtrl(GetDlgItem(kLoginPasswordEdit));
  } else {
    names->SetWindowText(kLoginNamePlaceholder);
    GotoDlgCtrl(names);
  }
  return plat::kFalse;
}

void CLoginDlg::OnOK() {
  if (!UpdateData(plat::kTrue)) {
    return;
  }
  plat::ComboBoxControl* names = GetComboBox(kLoginNameCombo);
  const std::string trimmed = plat::GbkTrim(m_name);
  // A blank name or the untouched placeholder gets no message box: the placeholder is put back and
  // the focus returns to the name field.
  if (trimmed.empty() || trimmed == kLoginNamePlaceholder) {
    names->SetWindowText(kLoginNamePlaceholder);
    GotoDlgCtrl(names);
    return;
  }
  if (m_password.empty()) {
    GotoDlgCtrl(GetDlgItem(kLoginPasswordEdit));
    plat::MessageBoxA(hwnd(), "请输入登录密码", "用户登录", plat::MB_OK | plat::MB_ICONWARNING);
    return;
  }
  // The trimmed name is stored only when the dialog closes with IDOK, so the caller gets "王小明" for
  // "  王小明  ".
  m_name = trimmed;
  EndDialog(plat::IDOK);
}

}  // namespace vexa
