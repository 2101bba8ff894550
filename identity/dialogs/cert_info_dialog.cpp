// The certificate query runs while the dialog initialises, so a failure closes it unseen.
#include "identity/dialogs/cert_info_dialog.h"

#include "identity/dialogs/cert_summary_text.h"
#include "identity/dialogs/identity_resources.h"
#include "identity/service/identity_client.h"
#include "platform/ui/message_box.h"

namespace vexa {

CCertInfoDlg::CCertInfoDlg(plat::Window* parent)
    : plat::Dialog(IdentityResources(), kCertInfoDialogId, parent) {}

void CCertInfoDlg::DoDataExchange(plat::DataExchange& dx) {
  plat::Dialog::DoDataExchange(dx);
  // Edit i shows text i: the eight edits must be numbered consecutively from
  // kFirstCertSummaryEdit, in the same order as CertSummaryTexts.
  for (int i = 0; i < kCertInfoFieldCount; ++i) {
    plat::DDX_Text(dx, kFirstCertSummaryEdit + i, m_texts[static_cast<std::size_t>(i)]);
  }
}

plat::BOOL CCertInfoDlg::OnInitDialog() {
  plat::Dialog::OnInitDialog();
  // The query runs before the dialog is first shown, so a failure ends it without it ever
  // appearing.
  const CertQueryResult query = IdentityClient().CertQuery();
  if (!query.ok()) {
    plat::MessageBoxA(hwnd(), query.message.c_str(), "证书查询", plat::MB_OK | plat::MB_ICONERROR);
    // Ending here leaves m_texts default-constructed, so texts() gives eight empty strings after
    // DoModal.
    EndDialog(plat::IDOK);
    return plat::kTrue;
  }
  m_texts = CertSummaryTexts(query.summary);
  // Pushes m_texts into the edits; without it the fields would stay blank.
  UpdateData(plat::kFalse);
  return plat::kTrue;
}

}  // namespace vexa
