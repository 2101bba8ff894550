// The certificate export wizard: the user logs in with his name and login password, names a
// file, and his certificate and private key are written there as a backup protected by that
// password. Pages in display order: identity (CPropCertExport2), file (CPropCertExport1),
// result (CPropCertExport3).
#pragma once

#include <string>

#include "identity/dialogs/wizard_ids.h"
#include "platform/base/secret_bytes.h"
#include "platform/ui/property_sheet.h"

namespace vexa {

// The sheet's caption, also the caption of every message box of the wizard (GBK).
extern const char kExportWizardCaption[];

class CCertExportWizard;

// Identity page (template 209). Next logs the user in through the login command; a successful
// login stays in force even when the wizard is cancelled later.
class CPropCertExport2 final : public plat::PropertyPage {
 public:
  CPropCertExport2();
  ~CPropCertExport2() override;

  // The trimmed name and the password of the last Next.
  const std::string& user_name() const { return m_user_name; }
  const plat::SecretBytes& password() const { return m_password; }

 protected:
  void DoDataExchange(plat::DataExchange& dx) override;
  plat::LRESULT OnWizardNext() override;

 private:
  std::string m_user_name;
  plat::SecretBytes m_password;
};

// File page (template 208). Browse asks for a file to save to; Next writes the backup there with
// the identity page's password.
class CPropCertExport1 final : public plat::PropertyPage {
 public:
  explicit CPropCertExport1(const CPropCertExport2& identity);
  ~CPropCertExport1() override;

  // The path as typed or chosen, blanks included.
  const std::string& path() const { return m_path; }

 protected:
  void DoDataExchange(plat::DataExchange& dx) override;
  plat::BOOL OnCommand(int id, plat::UINT code) override;
  plat::LRESULT OnWizardNext() override;

 private:
  void Browse();

  const CPropCertExport2& m_identity;
  std::string m_path;
};

// Result page (template 210): shows where the backup went. Reaching it sets the wizard's success
// flag; only Finish is offered from here, so Back cannot return to pages whose work is done.
class CPropCertExport3 final : public plat::PropertyPage {
 public:
  CPropCertExport3(const CPropCertExport1& file, CCertExportWizard& wizard);
  ~CPropCertExport3() override;

 protected:
  void DoDataExchange(plat::DataExchange& dx) override;
  plat::BOOL OnSetActive() override;

 private:
  const CPropCertExport1& m_file;
  CCertExportWizard& m_wizard;
  std::string m_path;
};

namespace detail {

// The pages live in a base of the sheet, made before the sheet and destroyed after it: the sheet
// holds them by pointer until its own destructor has run.
struct CertExportPages {
  explicit CertExportPages(CCertExportWizard& wizard);

  CPropCertExport2 identity_page;
  CPropCertExport1 file_page;
  CPropCertExport3 result_page;
};

}  // namespace detail

// The sheet "证书输出向导" in wizard mode, without help buttons; it paints its banner (bitmap 226)
// at the top left of its client area on every paint.
class CCertExportWizard final : private detail::CertExportPages, public plat::PropertySheet {
 public:
  explicit CCertExportWizard(plat::Window* parent = nullptr);
  ~CCertExportWizard() override;

  // Set once the result page has become active, that is once the backup was written.
  bool succeeded() const { return m_succeeded; }
  void MarkSucceeded() { m_succeeded = true; }

 protected:
  void OnPaint(plat::HDC dc) override;

 private:
  bool m_succeeded = false;
};

// The explanation of a backup, then the export wizard, answered as RunCertImportWizard (success:
// the backup file is written).
int RunCertExportWizard();

}  // namespace vexa
