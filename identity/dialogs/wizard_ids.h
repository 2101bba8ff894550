// Resource and control ids of the certificate export and import wizards, shared by their
// templates (wizard_resources.cpp), their page classes and the tests' scripts.
#pragma once

namespace vexa {

// Page templates.
constexpr int kImportFilePage = 106;
constexpr int kImportIdentityPage = 205;
constexpr int kImportResultPage = 206;
constexpr int kExportFilePage = 208;
constexpr int kExportIdentityPage = 209;
constexpr int kExportResultPage = 210;

// Bitmaps: the sheets' banners (439 by 78 pixels) and the pages' pictures (427 by 67).
constexpr int kImportSheetBitmap = 223;
constexpr int kImportPageBitmap = 225;
constexpr int kExportSheetBitmap = 226;
constexpr int kExportPageBitmap = 227;

// Controls of both file pages and of the export result page.
constexpr int kPathEdit = 203;
constexpr int kBrowseButton = 204;
// Import identity page.
constexpr int kImportNameEdit = 201;
constexpr int kImportBackupPasswordEdit = 210;
constexpr int kNewLoginPasswordEdit = 211;
constexpr int kNewLoginConfirmEdit = 212;
// Import result page: owner, country, province, address, organisation, department, e-mail,
// validity, in this order from 213.
constexpr int kFirstSummaryEdit = 213;
constexpr int kSummaryFieldCount = 8;
// Export identity page.
constexpr int kExportNameEdit = 210;
constexpr int kExportPasswordEdit = 215;

// Longest name and password the pages take, in GBK bytes: the command records' fields. The name
// is not held to a shorter limit, so every name the user store can hold can be typed.
constexpr int kMaxNameBytes = 64;
constexpr int kMaxPasswordBytes = 16;

// What a wizard run (RunCertImportWizard, RunCertExportWizard) answers.
constexpr int kWizardSucceeded = 0;
constexpr int kWizardCancelled = -99;

}  // namespace vexa
