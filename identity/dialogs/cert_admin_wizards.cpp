// The identity control's import and export: explanation, then wizard, answered by the wizard's
// success flag.
#include "identity/dialogs/cert_admin_wizards.h"

#include "identity/dialogs/cert_export_wizard.h"
#include "identity/dialogs/cert_import_wizard.h"
#include "identity/dialogs/explain_dialog.h"

namespace vexa {

// The wizards' own result (Finish or Cancel) is not what counts: a wizard cancelled on its result
// page has done its work, and its success flag says so.
int AdminCertImport() {
  ShowExplanation(kImportExplanation);
  CCertImportWizard wizard;
  wizard.DoModal();
  return wizard.succeeded() ? kWizardSucceeded : kWizardCancelled;
}

int AdminCertExport() {
  ShowExplanation(kExportExplanation);
  CCertExportWizard wizard;
  wizard.DoModal();
  return wizard.succeeded() ? kWizardSucceeded : kWizardCancelled;
}

}  // namespace vexa
