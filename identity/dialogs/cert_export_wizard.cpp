// The export wizard's pages: the login, the backup through the export command, and the report.
#include "identity/dialogs/cert_export_wizard.h"

#include "identity/dialogs/explain_dialog.h"
#include "identity/dialogs/identity_resources.h"
#include "identity/dialogs/wizard_ids.h"
#include "identity/dialogs/wizard_support.h"
#include "identity/service/identity_client.h"
#include "platform/text/gbk.h"
#include "platform/ui/dialog.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"

namespace vexa {

const char kExportWizardCaption[] = "证书输出向导";

namespace {

constexpr char kCertFilter[] = "证书文件 (*.cer)|*.cer|所有文件 (*.*)|*.*||";

}  // namespace

CPropCertExport2::CPropCertExport2()
    : plat::PropertyPage(IdentityResources(), kExportIdentityPage) {}

CPropCertExport2::~CPropCertExport2() = default;

void CPropCertExport2::DoDataExchange(plat::DataExchange& dx) {
  plat::DDX_Text(dx, kExportNameEdit, m_user_name);
  // The limits stop the edits from taking more than the name and password fields of the command
  // records.
  plat::DDV_MaxChars(dx, m_user_name, kMaxNameBytes);
  plat::DDX_Text(dx, kExportPasswordEdit, m_password);
  plat::DDV_MaxChars(dx, m_password, kMaxPasswordBytes);
}

// Returning -1 keeps the wizard on this page; 0 lets it go on. The page reads its edits, trims the
// name, refuses empty fields, then logs in.
plat::LRESULT CPropCertExport2::OnWizardNext() {
  if (!UpdateData(plat::kTrue)) {
    return -1;
  }
  m_user_name = plat::GbkTrim(m_user_name);
  if (m_user_name.empty() || m_password.empty()) {
    // Both edits are emptied and written back even when only one was empty, and focus returns to
    // the name edit.
    m_user_name.clear();
    m_password.clear();
    UpdateData(plat::kFalse);
    GotoDlgCtrl(GetDlgItem(kExportNameEdit));
    ShowPageMessage(*this, "用户名、密码不能为空", kExportWizardCaption,
                    plat::MB_OK | plat::MB_ICONWARNING);
    return -1;
  }
  // A successful login stays in force even if the wizard is cancelled later.
  const IdentityResult login = IdentityClient().Login(m_user_name, m_password);
  if (!login.ok()) {
    ShowPageMessage(*this, login.message, kExportWizardCaption, plat::MB_OK | plat::MB_ICONERROR);
    return -1;
  }
  return 0;
}

CPropCertExport1::CPropCertExport1(const CPropCertExport2& identity)
    : plat::PropertyPage(IdentityResources(), kExportFilePage), m_identity(identity) {}

CPropCertExport1::~CPropCertExport1() = default;

void CPropCertExport1::DoDataExchange(plat::DataExchange& dx) {
  // No length limit: the path goes to the command whole, so a long path is written where it
  // says or refused, never cut into the name of another file.
  plat::DDX_Text(dx, kPathEdit, m_path);
}

// Only the Browse button's click is handled here; every other command goes to the base page.
plat::BOOL CPropCertExport1::OnCommand(int id, plat::UINT code) {
  if (id == kBrowseButton && code == plat::BN_CLICKED) {
    Browse();
    return plat::kTrue;
  }
  return plat::PropertyPage::OnCommand(id, code);
}

void CPropCertExport1::Browse() {
  const CurrentUserResult current = IdentityClient().CurrentUser();
  // The save dialog proposes the current user's name, e.g. "王小明.cer"; with no current user it
  // proposes the pattern "*.cer".
  const std::string proposed = current.ok() ? current.user_name + ".cer" : std::string("*.cer");
  // A save dialog (false) whose overwrite prompt makes the user agree before an existing file is
  // chosen.
  plat::FileDialog dialog(false, "cer", proposed.c_str(),
                          plat::OFN_OVERWRITEPROMPT | plat::OFN_ENABLESIZING, kCertFilter, this);
  if (dialog.DoModal() == plat::IDOK) {
    m_path = dialog.GetPathName();
    SetDlgItemText(kPathEdit, m_path);
  }
}

plat::LRESULT CPropCertExport1::OnWizardNext() {
  // The path is read straight from the edit, so a path filled by Browse or typed counts alike.
  m_path = GetDlgItemText(kPathEdit);
  // The trim serves only the emptiness test: a path of blanks is refused, but a valid path goes on
  // untrimmed.
  if (plat::GbkTrim(m_path).empty()) {
    GotoDlgCtrl(GetDlgItem(kPathEdit));
    ShowPageMessage(*this, "在进行下一步前，请输入备份证书的全路径", kExportWizardCaption,
                    plat::MB_OK | plat::MB_ICONWARNING);
    return -1;
  }
  // The path goes as typed, blanks included: that is the name the result page shows.
  const IdentityResult exported = IdentityClient().CertExport(m_path, m_identity.password());
  if (!exported.ok()) {
    ShowPageMessage(*this, exported.message, kExportWizardCaption,
                    plat::MB_OK | plat::MB_ICONWARNING);
    return -1;
  }
  return 0;
}

CPropCertExport3::CPropCertExport3(const CPropCertExport1& file, CCertExportWizard& wizard)
    : plat::PropertyPage(IdentityResources(), kExportResultPage), m_file(file), m_wizard(wizard) {}

CPropCertExport3::~CPropCertExport3() = default;

void CPropCertExport3::DoDataExchange(plat::DataExchange& dx) {
  plat::DDX_Text(dx, kPathEdit, m_path);
}

plat::BOOL CPropCertExport3::OnSetActive() {
  // Finish only: the backup is written, and Back would offer to write it again.
  plat::PostMessageA(m_wizard.hwnd(), plat::PSM_SETWIZBUTTONS, 0, plat::PSWIZB_FINISH);
  // The path shown is the file page's, exactly the one passed to the export command.
  m_path = m_file.path();
  SetDlgItemText(kPathEdit, m_path);
  // Success is marked on activation, so a Cancel from this page still reports the backup as
  // written.
  m_wizard.MarkSucceeded();
  return plat::PropertyPage::OnSetActive();
}

namespace detail {

// Members are built in declaration order, so the file page gets an already built identity page and
// the result page an already built file page; of the wizard only a reference is kept.
CertExportPages::CertExportPages(CCertExportWizard& wizard)
    : file_page(identity_page), result_page(file_page, wizard) {}

}  // namespace detail

// The pages' base comes first in the base list, so the pages exist before the sheet is built and
// still exist while its destructor runs.
CCertExportWizard::CCertExportWizard(plat::Window* parent)
    : detail::CertExportPages(*this), plat::PropertySheet(kExportWizardCaption, parent) {
  SetUpWizard(*this, {&identity_page, &file_page, &result_page});
}

CCertExportWizard::~CCertExportWizard() = default;

void CCertExportWizard::OnPaint(plat::HDC dc) {
  // The sheet paints first, so the banner is drawn over it rather than painted over.
  plat::PropertySheet::OnPaint(dc);
  PaintBanner(dc, IdentityResources(), kExportSheetBitmap);
}

int RunCertExportWizard() {
  // The explanation's result is ignored; only the wizard's success flag decides the answer.
  ShowExplanation(kExportExplanation);
  CCertExportWizard wizard;
  wizard.DoModal();
  return wizard.succeeded() ? kWizardSucceeded : kWizardCancelled;
}

}  // namespace vexa
