// The certificate import and export as the identity control offers them: the explanation
// dialog, then the wizard, on the caller's thread.
#pragma once

namespace vexa {

// What the control's methods answer for the wizards.
constexpr int kWizardSucceeded = 0;
constexpr int kWizardCancelled = -99;

// Shows the explanation of a restore, then, however that dialog is closed, the import wizard.
// kWizardSucceeded when the wizard reached its result page (the user is restored and current),
// else kWizardCancelled. The wizard's own failures are shown inside it.
int AdminCertImport();
// The same with the explanation of a backup and the export wizard (the backup file is written).
int AdminCertExport();

}  // namespace vexa
