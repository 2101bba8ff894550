// The texts a dialog shows for a certificate summary: owner, country, province, address,
// organisation, department, e-mail and validity ("begin 至 end"), for the certificate-information
// dialog and the import wizard's last page, which show them in the edits 213 to 220.
#pragma once

#include <array>
#include <string>

#include "identity/store/cert_summary.h"
#include "identity/dialogs/dialog_ids.h"
#include "platform/ui/dialog.h"

namespace vexa {

// "2005-03-01 至 2007-02-28" from the two dates as the summary holds them.
std::string CertValidityText(const std::string& begin_date, const std::string& end_date);

// The eight texts in display order (GBK); each field is read up to its NUL, never past its
// width, so a summary without terminators cannot run into the next field.
std::array<std::string, kCertInfoFieldCount> CertSummaryTexts(const CERTSUMMARY& summary);

// Puts the eight texts into the edits first_edit_id to first_edit_id + 7 of dialog; a missing
// edit is skipped.
void FillCertSummaryTexts(plat::Dialog& dialog, const CERTSUMMARY& summary,
                          int first_edit_id = kFirstCertSummaryEdit);

}  // namespace vexa
