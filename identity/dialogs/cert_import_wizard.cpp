// The import wizard's pages: the file check, the restore through the import command, and the
// restored certificate from the certificate query.
#include "identity/dialogs/cert_import_wizard.h"

#include "identity/dialogs/cert_summary_text.h"
#include "identity/dialogs/explain_dialog.h"
#include "identity/dialogs/identity_resources.h"
#include "identity/dialogs/wizard_support.h"
#include "identity/service/identity_client.h"
#include "platform/ui/dialog.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"

namespace vexa {

const char kImportWizardCaption[] = "证书输入向导";
const char kImportResultCaption[] = "证书导入向导";

namespace {

constexpr char kCertFilter[] = "证书文件 (*.cer)|*.cer|所有文件 (*.*)|*.*||";
constexpr int kIdRetry = 4;  // IDRETRY
// The shortest login password the wizard sets, in bytes.
constexpr std::size_t kMinLoginPasswordBytes = 6;

bool SameSecret(const plat::SecretBytes& a, const plat::SecretBytes& b) {
  return a.size() == b.size() && plat::ConstantTimeEqual(a.data(), b.data(), a.size());
}

static_assert(kSummaryFieldCount == kCertInfoFieldCount,
              "the result page shows the certificate-information dialog's eight texts");

}  // namespace

CPropCertImport1::CPropCertImport1()
    : plat::PropertyPage(IdentityResources(), kImportFilePage), m_path("*.cer") {}

CPropCertImport1::~CPropCertImport1() = default;

void CPropCertImport1::DoDataExchange(plat::DataExchange& dx) {
  // No length limit: the path goes to the command whole (a path that is too long for it is
  // refused there, never cut into the name of another file).
  plat::DDX_Text(dx, kPathEdit, m_path);
}

plat::BOOL CPropCertImport1::OnCommand(int id, plat::UINT code) {
  if (id == kBrowseButton && code == plat::BN_CLICKED) {
    Browse();
    return plat::kTrue;
  }
  return plat::PropertyPage::OnCommand(id, code);
}

void CPropCertImport1::Browse() {
  plat::FileDialog dialog(true, nullptr, "c:\\*.cer", plat::OFN_ENABLESIZING, kCertFilter, this);
  if (dialog.DoModal() == plat::IDOK) {
    m_path = dialog.GetPathName();
    SetDlgItemText(kPathEdit, m_path);
  }
}

plat::LRESULT CPropCertImport1::OnWizardNext() {
  m_path = GetDlgItemText(kPathEdit);
  if (FileOpensForReading(m_path)) {
    return 0;
  }
  GotoDlgCtrl(GetDlgItem(kPathEdit));
  ShowPageMessage(*this, "文件" + m_path + "不存在", kImportWizardCaption,
                  plat::MB_OK | plat::MB_ICONWARNING);
  return -1;
}

CPropCertImport2::CPropCertImport2(const CPropCertImport1& file)
    : plat::PropertyPage(IdentityResources(), kImportIdentityPage), m_file(file) {}

CPropCertImport2::~CPropCertImport2() = default;

void CPropCertImport2::DoDataExchange(plat::DataExchange& dx) {
  plat::DDX_Text(dx, kImportNameEdit, m_user_name);
  plat::DDV_MaxChars(dx, m_user_name, kMaxNameBytes);
  plat::DDX_Text(dx, kImportBackupPasswordEdit, m_backup_password);
  plat::DDV_MaxChars(dx, m_backup_password, kMaxPasswordBytes);
  plat::DDX_Text(dx, kNewLoginPasswordEdit, m_login_password);
  plat::DDV_MaxChars(dx, m_login_password, kMaxPasswordBytes);
  plat::DDX_Text(dx, kNewLoginConfirmEdit, m_confirm_password);
  plat::DDV_MaxChars(dx, m_confirm_password, kMaxPasswordBytes);
}

plat::LRESULT CPropCertImport2::OnWizardNext() {
  if (!UpdateData(plat::kTrue)) {
    return -1;
  }
  if (!SameSecret(m_login_password, m_confirm_password)) {
    m_login_password.clear();
    m_confirm_password.clear();
    UpdateData(plat::kFalse);
    GotoDlgCtrl(GetDlgItem(kNewLoginPasswordEdit));
    ShowPageMessage(*this, "两次输入的登录密码不同，请确认后重新输入", kImportWizardCaption,
                    plat::MB_OK | plat::MB_ICONWARNING);
    return -1;
  }
  if (m_login_password.size() < kMinLoginPasswordBytes) {
    GotoDlgCtrl(GetDlgItem(kNewLoginPasswordEdit));
    ShowPageMessage(*this, "请设定登录密码至少6位", kImportWizardCaption,
                    plat::MB_OK | plat::MB_ICONWARNING);
    return -1;
  }
  // The name and the protection password are the command's to judge (an empty or wrong one is
  // refused there with its own message). The restore may ask whether to replace a certificate
  // already stored. That question is put while this handler runs, and the sheet takes the
  // front-end's next action only once the handler has returned, so the wizard cannot be driven
  // meanwhile (no second Next, no second restore over the first). An interactive front-end must
  // keep this: own the question by the wizard, or disable the wizard while the command runs.
  const IdentityResult restored =
      IdentityClient().CertImport(m_file.path(), m_user_name, m_backup_password, m_login_password);
  if (!restored.ok()) {
    ShowPageMessage(*this, restored.message, kImportWizardCaption,
                    plat::MB_OK | plat::MB_ICONWARNING);
    return -1;
  }
  return 0;
}

CPropCertImport3::CPropCertImport3(CCertImportWizard& wizard)
    : plat::PropertyPage(IdentityResources(), kImportResultPage), m_wizard(wizard) {}

CPropCertImport3::~CPropCertImport3() = default;

void CPropCertImport3::DoDataExchange(plat::DataExchange& dx) {
  for (int i = 0; i < kSummaryFieldCount; ++i) {
    plat::DDX_Text(dx, kFirstSummaryEdit + i, m_fields[static_cast<std::size_t>(i)]);
  }
}

plat::BOOL CPropCertImport3::OnSetActive() {
  // Finish only: the user is restored, and Back would offer to restore him again.
  plat::PostMessageA(m_wizard.hwnd(), plat::PSM_SETWIZBUTTONS, 0, plat::PSWIZB_FINISH);
  FillFields();
  UpdateData(plat::kFalse);
  m_wizard.MarkSucceeded();
  return plat::PropertyPage::OnSetActive();
}

void CPropCertImport3::FillFields() {
  m_fields = {};
  for (;;) {
    const CertQueryResult query = IdentityClient().CertQuery();
    if (query.ok()) {
      m_fields = CertSummaryTexts(query.summary);
      return;
    }
    if (ShowPageMessage(*this, query.message, kImportResultCaption,
                        plat::MB_RETRYCANCEL | plat::MB_ICONERROR) != kIdRetry) {
      return;
    }
  }
}

namespace detail {

CertImportPages::CertImportPages(CCertImportWizard& wizard)
    : identity_page(file_page), result_page(wizard) {}

}  // namespace detail

CCertImportWizard::CCertImportWizard(plat::Window* parent)
    : detail::CertImportPages(*this), plat::PropertySheet(kImportWizardCaption, parent) {
  SetUpWizard(*this, {&file_page, &identity_page, &result_page});
}

CCertImportWizard::~CCertImportWizard() = default;

void CCertImportWizard::OnPaint(plat::HDC dc) {
  plat::PropertySheet::OnPaint(dc);
  PaintBanner(dc, IdentityResources(), kImportSheetBitmap);
}

// The wizard's own result (Finish or Cancel) is not what counts: a wizard cancelled on its result
// page has done its work, and its success flag says so.
int RunCertImportWizard() {
  ShowExplanation(kImportExplanation);
  CCertImportWizard wizard;
  wizard.DoModal();
  return wizard.succeeded() ? kWizardSucceeded : kWizardCancelled;
}

}  // namespace vexa
