// Texts of a certificate summary for display, read field by field within each field's width.
#include "identity/dialogs/cert_summary_text.h"

#include "identity/core/record_fields.h"

namespace vexa {

std::string CertValidityText(const std::string& begin_date, const std::string& end_date) {
  // For example, "2020-01-01" and "2049-12-31" give "2020-01-01 至 2049-12-31". The dates are
  // neither parsed nor checked, and two empty dates give " 至 ".
  return begin_date + " 至 " + end_date;
}

std::array<std::string, kCertInfoFieldCount> CertSummaryTexts(const CERTSUMMARY& summary) {
  // Index 0 is the owner and index 7 the validity. Both display callers rely on this order
  // matching their consecutive edits.
  return {FieldText(summary.subjectCN),
          FieldText(summary.subjectC),
          FieldText(summary.subjectST),
          FieldText(summary.subjectL),
          FieldText(summary.subjectO),
          FieldText(summary.subjectOU),
          FieldText(summary.email),
          CertValidityText(FieldText(summary.beginDate), FieldText(summary.endDate))};
}

void FillCertSummaryTexts(plat::Dialog& dialog, const CERTSUMMARY& summary, int first_edit_id) {
  const auto texts = CertSummaryTexts(summary);
  for (int i = 0; i < kCertInfoFieldCount; ++i) {
    // An edit missing from the dialog drops its own text; the texts after it keep their edit ids
    // and are not shifted.
    if (dialog.GetDlgItem(first_edit_id + i) != nullptr) {
      dialog.SetDlgItemText(first_edit_id + i, texts[static_cast<std::size_t>(i)]);
    }
  }
}

}  // namespace vexa
