// The certificate import wizard: the user names a backup file, gives his name, the backup's
// protection password and a new login password, the user is restored into the local user store,
// and the restored certificate is shown. Pages in display order: file (CPropCertImport1),
// identity (CPropCertImport2), result (CPropCertImport3).
#pragma once

#include <array>
#include <string>

#include "identity/dialogs/wizard_ids.h"
#include "platform/base/secret_bytes.h"
#include "platform/ui/property_sheet.h"

namespace vexa {

// The sheet's caption, also the caption of the file and identity pages' message boxes (GBK).
extern const char kImportWizardCaption[];
// The caption of the result page's message box, which names the wizard differently (GBK).
extern const char kImportResultCaption[];

class CCertImportWizard;

// File page (template 106). Browse asks for a file to open; Next goes on only when the file
// can be opened for reading.
class CPropCertImport1 final : public plat::PropertyPage {
 public:
  CPropCertImport1();
  ~CPropCertImport1() override;

  // The path as typed or chosen ("*.cer" until then).
  const std::string& path() const { return m_path; }

 protected:
  void DoDataExchange(plat::DataExchange& dx) override;
  plat::BOOL OnCommand(int id, plat::UINT code) override;
  plat::LRESULT OnWizardNext() override;

 private:
  void Browse();

  std::string m_path;
};

// Identity page (template 205). Next checks the new login password and restores the user from
// the file page's backup through the restore command.
class CPropCertImport2 final : public plat::PropertyPage {
 public:
  explicit CPropCertImport2(const CPropCertImport1& file);
  ~CPropCertImport2() override;

 protected:
  void DoDataExchange(plat::DataExchange& dx) override;
  plat::LRESULT OnWizardNext() override;

 private:
  const CPropCertImport1& m_file;
  plat::SecretBytes m_backup_password;
  plat::SecretBytes m_login_password;
  plat::SecretBytes m_confirm_password;
  std::string m_user_name;
};

// Result page (template 206): the restored user's certificate, from the certificate query.
// Reaching it sets the wizard's success flag; only Finish is offered from here, so the restore
// cannot be run again by going Back.
class CPropCertImport3 final : public plat::PropertyPage {
 public:
  explicit CPropCertImport3(CCertImportWizard& wizard);
  ~CPropCertImport3() override;

  // Owner, country, province, address, organisation, department, e-mail, validity.
  const std::array<std::string, kSummaryFieldCount>& fields() const { return m_fields; }

 protected:
  void DoDataExchange(plat::DataExchange& dx) override;
  plat::BOOL OnSetActive() override;

 private:
  // Runs the certificate query into the fields; a failure is offered again (Retry) or leaves
  // them empty (Cancel).
  void FillFields();

  CCertImportWizard& m_wizard;
  std::array<std::string, kSummaryFieldCount> m_fields;
};

namespace detail {

// The pages live in a base of the sheet, made before the sheet and destroyed after it: the sheet
// holds them by pointer until its own destructor has run.
struct CertImportPages {
  explicit CertImportPages(CCertImportWizard& wizard);

  CPropCertImport1 file_page;
  CPropCertImport2 identity_page;
  CPropCertImport3 result_page;
};

}  // namespace detail

// The sheet "证书输入向导" in wizard mode, without help buttons; it paints its banner (bitmap 223)
// at the top left of its client area on every paint.
class CCertImportWizard final : private detail::CertImportPages, public plat::PropertySheet {
 public:
  explicit CCertImportWizard(plat::Window* parent = nullptr);
  ~CCertImportWizard() override;

  // Set once the result page has become active, that is once the user was restored.
  bool succeeded() const { return m_succeeded; }
  void MarkSucceeded() { m_succeeded = true; }

  const CPropCertImport3& GetResultPage() const { return result_page; }

 protected:
  void OnPaint(plat::HDC dc) override;

 private:
  bool m_succeeded = false;
};

// Shows the explanation of a restore, then, however that dialog is closed, the import wizard,
// modally on the caller's thread. kWizardSucceeded when the wizard reached its result page (the
// user is restored and current), else kWizardCancelled. The wizard's own failures are shown
// inside it.
int RunCertImportWizard();

}  // namespace vexa
