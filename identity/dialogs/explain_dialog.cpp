// The explanation dialog: its text is bound to the static 224 and shown as set by the caller.
#include "identity/dialogs/explain_dialog.h"

#include "identity/dialogs/bring_to_foreground.h"
#include "identity/dialogs/dialog_ids.h"
#include "identity/dialogs/identity_resources.h"

namespace vexa {

CExplainDlg::CExplainDlg(plat::Window* parent)
    : plat::Dialog(IdentityResources(), kExplainDialogId, parent) {}

void CExplainDlg::DoDataExchange(plat::DataExchange& dx) {
  plat::Dialog::DoDataExchange(dx);
  plat::DDX_Text(dx, kExplainTextStatic, m_text);
}

plat::BOOL CExplainDlg::OnInitDialog() {
  plat::Dialog::OnInitDialog();
  BringToForeground(hwnd());
  return plat::kTrue;
}

void ShowExplanation(const std::string& text) {
  CExplainDlg dialog(nullptr);
  dialog.SetText(text);
  (void)dialog.DoModal();
}

}  // namespace vexa
